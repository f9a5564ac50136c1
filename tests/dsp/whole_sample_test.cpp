// The contract of the S-DSP's whole-sample path (see dsp.h): whole samples run in their own order
// of tasks; they must leave exactly what the clock by clock schedule leaves, in the output, the RAM
// the echo writes and every register and voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "busy_scene.h"
#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

using testing::busyScene;
using testing::DspFixture;
using testing::kGains;

// Runs the scene for a while, with key-ons, key-offs and ENDX clears between runs, advancing
// each sample in pieces of `piece` clocks (0: whole samples).
struct Result {
  std::vector<std::int16_t> out;
  std::vector<std::uint8_t> ram;
  std::vector<std::array<std::uint8_t, 128>> regs;  // after each sample
  std::array<Dsp::Voice, 8> voices;
};
Result play(int piece) {
  DspFixture f;
  busyScene(f);
  constexpr int kSamples = 1200;
  Result r;
  r.out.resize(kSamples * 2);
  f.dsp.setOutput(r.out.data(), kSamples);
  for (int s = 0; s < kSamples; ++s) {
    if (s == 0 || s == 601) f.dsp.write(dspreg::kKon, 0xFF);
    if (s == 2 || s == 603) f.dsp.write(dspreg::kKon, 0);
    if (s == 400) f.dsp.write(dspreg::kKoff, 0x0F);
    if (s == 500) f.dsp.write(dspreg::kKoff, 0);
    if (s == 700)
      for (int v = 0; v < 8; v += 2) f.voiceReg(v, dspreg::kGain, kGains[v / 2][1]);
    if (s % 97 == 0) f.dsp.write(dspreg::kEndx, 0);
    // Two stretches with the echo unheard, which a whole sample passes the filter over: both echo
    // volumes 0 with echo writes off, then with writes on but no feedback; when the echo is heard
    // again, its filter takes up the history read meanwhile. And two where it is heard: through
    // one volume only, and through the feedback alone.
    if (s == 800 || s == 900 || s == 1100) f.dsp.write(dspreg::kEvolL, 0), f.dsp.write(dspreg::kEvolR, 0);
    if (s == 1000) f.dsp.write(dspreg::kEvolL, 0);
    if (s == 800 || s == 1000) f.dsp.write(dspreg::kFlg, 0x3A);
    if (s == 900) f.dsp.write(dspreg::kEfb, 0);
    if (s == 850 || s == 950 || s == 1050 || s == 1150)
      f.dsp.write(dspreg::kEvolL, 0x40), f.dsp.write(dspreg::kEvolR, 0xC0);
    if (s == 850 || s == 1050) f.dsp.write(dspreg::kFlg, 0x1A);
    if (s == 950) f.dsp.write(dspreg::kEfb, 0x5A);
    // New sources between any two samples, through a key-on: voices 1 and 2 latch theirs in the
    // sample before.
    if (s > 590)
      for (int v : {1, 2, 5}) f.voiceReg(v, dspreg::kSrcn, (s + v) & 7);
    if (piece == 0)
      f.dsp.run(Dsp::kClocksPerSample);
    else
      for (int c = 0; c < Dsp::kClocksPerSample; c += piece)
        f.dsp.run(std::min(piece, Dsp::kClocksPerSample - c));
    r.regs.push_back(f.dsp.registers());
  }
  r.ram = f.ram;
  for (int v = 0; v < 8; ++v) r.voices[v] = f.dsp.voice(v);
  return r;
}

auto fields(const Dsp::Voice& v) {
  return std::tie(v.buffer, v.bufferPos, v.interpPos, v.brrAddress, v.brrOffset, v.konDelay, v.envMode, v.env,
                  v.hiddenEnv, v.envxOut);
}

TEST(WholeSampleContract, SameAsClockByClock) {
  const Result whole = play(0);
  DspFixture before;
  busyScene(before);
  ASSERT_NE(std::vector(whole.ram.begin() + 0x200, whole.ram.begin() + 0xA00),
            std::vector(before.ram.begin() + 0x200, before.ram.begin() + 0xA00))
      << "the echo wrote over the directory and voice 0's sample";
  for (int piece : {1, 5, 31}) {
    const Result part = play(piece);
    EXPECT_EQ(whole.out, part.out) << "pieces of " << piece;
    EXPECT_EQ(whole.ram, part.ram) << "pieces of " << piece;
    EXPECT_EQ(whole.regs, part.regs) << "pieces of " << piece;
    for (int v = 0; v < 8; ++v)
      EXPECT_TRUE(fields(whole.voices[v]) == fields(part.voices[v]))
          << "voice " << v << ", pieces of " << piece;
  }
}

// A key-on on the sample a block loops leaves the voice's ENDX bit clear, in whichever order a
// whole sample runs the steps. At pitch $1000 a block lasts 16 samples, so one of 16 successive
// key-on times lands on its loop.
TEST(WholeSampleContract, KeyOnOnTheSampleABlockLoops) {
  for (int at = 40; at < 56; ++at) {
    std::vector<std::array<std::uint8_t, 128>> regs[2];
    for (int piece : {0, 1}) {
      DspFixture f;
      for (int v : {0, 3}) f.voiceReg(v, dspreg::kPitchH, 0x10);
      for (int s = 0; s < 80; ++s) {
        if (s == 0 || s == at) f.dsp.write(dspreg::kKon, 0x09);
        for (int c = 0; c < Dsp::kClocksPerSample; c += piece ? piece : Dsp::kClocksPerSample)
          f.dsp.run(piece ? piece : Dsp::kClocksPerSample);
        regs[piece].push_back(f.dsp.registers());
      }
    }
    EXPECT_EQ(regs[0], regs[1]) << "key-on before sample " << at;
  }
}

// A run may start anywhere in a sample and end many samples later, as after a stretch in which
// nothing touched the DSP: it finishes the sample it is in and goes on in whole samples. Runs of
// several lengths, from clocks that leave each of them a different part of a sample to finish,
// must leave what running clock by clock does.
TEST(WholeSampleContract, RunsAcrossSamplesFromAnyClock) {
  constexpr int kClocks = 700 * Dsp::kClocksPerSample;
  auto run = [](int first, int length) {
    DspFixture f;
    busyScene(f);
    f.dsp.write(dspreg::kKon, 0xFF);
    std::vector<std::int16_t> out(2 * 800);
    f.dsp.setOutput(out.data(), 800);
    f.dsp.run(first);
    for (int done = first; done < kClocks; done += length) f.dsp.run(std::min(length, kClocks - done));
    return std::tuple(out, f.ram, f.dsp.registers());
  };
  const auto byClock = run(1, 1);
  for (const auto& [first, length] : {std::pair{0, 32 * 9}, {7, 45}, {13, 100}, {31, 33}, {20, 32 * 40 + 5}})
    EXPECT_TRUE(run(first, length) == byClock) << "from clock " << first << " in runs of " << length;
}

}  // namespace
}  // namespace kantelo::emu
