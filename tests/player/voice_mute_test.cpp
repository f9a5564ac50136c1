// Muting voices of the output: what is heard changes, the chip's state never does.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/dsp_registers.h"
#include "emu/apu.h"
#include "emu/state.h"
#include "player/recording.h"
#include "player/snapshot_file.h"
#include "support/apu_state.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

// A song whose voices feed the echo, with feedback, from its first samples: a mute that leaked into
// the echo would change the RAM the echo writes, and the feedback would carry it on.
const char* kSong = "snesspcjs__secret_of_mana_binary.spc";

std::vector<std::uint8_t> songFile() {
  std::ifstream in(kantelo::testing::corpusDir() / kSong, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One APU from the file's state, played a quarter second at a time with the mask of each step.
struct Play {
  std::unique_ptr<emu::Apu> apu = std::make_unique<emu::Apu>();
  std::vector<std::vector<std::int16_t>> steps;   // the output of each step
  std::vector<std::vector<std::uint8_t>> states;  // the state after each step, as a snapshot file

  Play(const std::vector<std::uint8_t>& file, const std::vector<int>& masks) {
    putFileState(*apu, file, EchoClear::No);
    for (const int mask : masks) {
      if (mask >= 0) apu->setOutputMute(static_cast<std::uint8_t>(mask));
      std::vector<std::int16_t> out(2 * 8000);
      apu->setOutput(out.data(), 8000);
      while (apu->outputFrames() < 8000) apu->run((8000 - apu->outputFrames()) * emu::kCyclesPerSample);
      apu->setOutput(nullptr, 0);
      steps.push_back(std::move(out));
      apu->syncDsp();
      states.push_back(snapshotFile(emu::captureState(*apu)));
    }
  }
};

constexpr int kUnset = -1;  // the mask as it was

TEST(VoiceMute, ChangesTheOutputOnlyAndLeavesNoTraceOnceCleared) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto file = songFile();
  ASSERT_FALSE(file.empty());
  const Play plain(file, std::vector<int>(12, kUnset));
  const auto& dsp = plain.apu->dspRegisters();
  ASSERT_NE(dsp[dspreg::kEon], 0) << "the song no longer sends voices to the echo";
  ASSERT_EQ(dsp[dspreg::kFlg] & dspreg::kFlgEchoWritesOff, 0) << "the song no longer writes the echo";
  ASSERT_NE(dsp[dspreg::kEfb], 0);

  // Muted, soloed, all off, then cleared again: the last quarter seconds are 0 again.
  const std::vector<int> masks = {0xFF, 0x01, 0xFE, 0x0F,   0xF0,   0x55,
                                  0xAA, 0x80, 0x00, kUnset, kUnset, kUnset};
  const Play muted(file, masks);

  // The chip as a snapshot records it after every step (the echo buffer overwrites itself within
  // a quarter second, so only a look while muted shows a leak), and at the end all that the S-DSP
  // keeps inside, are those of the plain run.
  for (std::size_t step = 0; step < masks.size(); ++step)
    EXPECT_TRUE(muted.states[step] == plain.states[step]) << "state differs after step " << step;
  kantelo::testing::expectSameState(*plain.apu, *muted.apu);
  for (int v = 0; v < 8; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(plain.apu->dsp().voice(v).env, muted.apu->dsp().voice(v).env);
    EXPECT_EQ(plain.apu->dsp().voice(v).interpPos, muted.apu->dsp().voice(v).interpPos);
    EXPECT_EQ(plain.apu->dsp().voice(v).brrAddress, muted.apu->dsp().voice(v).brrAddress);
  }
  EXPECT_EQ(plain.apu->dsp().echoFrameOffset(), muted.apu->dsp().echoFrameOffset());

  // Each mask that leaves voices out is heard; from the step the mask is clear the output is the
  // plain run's, sample for sample.
  for (std::size_t step = 0; step < masks.size(); ++step) {
    SCOPED_TRACE(step);
    if (masks[step] > 0) {
      EXPECT_NE(muted.steps[step], plain.steps[step]);
    } else if (step >= 8) {
      EXPECT_EQ(muted.steps[step], plain.steps[step]);
    }
  }
}

// Every voice muted leaves the echo's return alone in the output, and only that: with the echo
// volumes at 0 as well, nothing but silence.
TEST(VoiceMute, AllVoicesMutedLeavesOnlyTheEchoReturn) {
  KANTELO_REQUIRE_SHARED("corpus");
  auto file = songFile();
  ASSERT_GT(file.size(), 0x10180u);
  const std::size_t dspAt = 0x10100;
  file[dspAt + dspreg::kEvolL] = file[dspAt + dspreg::kEvolR] = 0;
  const Play muted(file, {0xFF, 0xFF});
  const Play plain(file, {kUnset, kUnset});
  EXPECT_EQ(muted.steps[1], std::vector<std::int16_t>(2 * 8000, 0));
  EXPECT_NE(plain.steps[1], muted.steps[1]);
}

}  // namespace
}  // namespace kantelo::player
