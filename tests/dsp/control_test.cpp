// KON, KOFF, ENDX and FLG as the CPU drives them, and the timing the chip gives them.
#include <gtest/gtest.h>

#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

using testing::DspFixture;

// A full-scale looping sample on voice 0, heard on the left output.
void loudVoice(DspFixture& f) {
  f.ram[DspFixture::kSample] = 0xB3;  // shift 11, loop
  for (int i = 1; i < 9; ++i) f.ram[DspFixture::kSample + i] = 0x77;
  f.voiceReg(0, dspreg::kPitchH, 0x10);
  f.voiceReg(0, dspreg::kGain, 0x7F);
  f.voiceReg(0, dspreg::kVolL, 0x7F);
  f.dsp.write(dspreg::kMvolL, 0x7F);
}

int firstAudible(const std::vector<std::int16_t>& out) {
  for (std::size_t i = 0; i < out.size() / 2; ++i)
    if (out[i * 2]) return static_cast<int>(i);
  return -1;
}

// KON is polled on every second sample, then the voice waits out its key-on delay before it
// sounds; a write on either sample of a pair is heard at the same time.
TEST(Control, KeyOnDelayAndPolling) {
  int heard[2];
  for (int offset = 0; offset < 2; ++offset) {
    DspFixture f;
    loudVoice(f);
    f.samples(offset);
    f.dsp.write(dspreg::kKon, 1);
    heard[offset] = firstAudible(f.samples(20)) + offset;
  }
  EXPECT_EQ(heard[0], heard[1]);
  EXPECT_GE(heard[0], 5);  // five samples of key-on delay at least
  EXPECT_LE(heard[0], 8);
}

TEST(Control, KeyOffReleasesAndEndxClearsOnWrite) {
  DspFixture f;
  loudVoice(f);
  f.keyOn(1);
  f.samples(40);
  EXPECT_EQ(f.dsp.read(dspreg::kEndx) & 1, 1) << "the looping block set ENDX";
  f.dsp.write(dspreg::kEndx, 0xFF);  // any write clears it
  EXPECT_EQ(f.dsp.read(dspreg::kEndx), 0);
  f.dsp.write(dspreg::kKoff, 1);
  f.samples(2);
  EXPECT_EQ(f.dsp.voice(0).envMode, EnvMode::Release);
  // A KON while KOFF holds is undone by the next KOFF poll: the voice stays released.
  f.dsp.write(dspreg::kKon, 1);
  f.samples(8);
  EXPECT_EQ(f.dsp.voice(0).envMode, EnvMode::Release);
}

// A resumed snapshot's ENDX stands until a voice changes it or the CPU clears it.
TEST(Control, LoadedEndxStands) {
  DspFixture f;
  std::array<std::uint8_t, 128> image{};
  image[dspreg::kEndx] = 0xA5;
  image[dspreg::kFlg] = 0x20;
  f.dsp.load(image);
  f.samples(4);
  EXPECT_EQ(f.dsp.read(dspreg::kEndx), 0xA5);
}

TEST(Control, FlgSoftResetMuteAndEchoDisable) {
  struct Case {
    std::uint8_t flg;
    bool sounds, voiceRuns;
  } cases[] = {
      {0x20, true, true},    // running, echo writes off
      {0x60, false, true},   // muted: the voice runs, the output is 0
      {0xA0, false, false},  // soft reset: every voice released at once, envelope 0
  };
  for (const Case& c : cases) {
    DspFixture f;
    loudVoice(f);
    f.keyOn(1);
    f.samples(10);
    f.dsp.write(dspreg::kFlg, c.flg);
    f.samples(2);
    const auto out = f.samples(4);
    EXPECT_EQ(firstAudible(out) >= 0, c.sounds) << "FLG " << int(c.flg);
    EXPECT_EQ(f.dsp.voice(0).env > 0, c.voiceRuns) << "FLG " << int(c.flg);
  }
}

// A register write lands at the clock the DSP has reached: the system runs the DSP up to each
// access. Voice 0's left volume is read at its step V4, clock 31, for the next sample's output.
TEST(Control, WritesTakeEffectAtTheirClock) {
  struct Case {
    int clock;          // of sample 0, where the write falls
    bool sample1Heard;  // the output sample finished at clock 27 of sample 1
  } cases[] = {{0, false}, {31, false}, {32, true}};
  for (const Case& c : cases) {
    DspFixture f;
    loudVoice(f);
    f.keyOn(1);
    f.samples(20);
    std::vector<std::int16_t> out(6);
    f.dsp.setOutput(out.data(), 3);
    f.dsp.run(c.clock);
    f.voiceReg(0, dspreg::kVolL, 0);
    f.dsp.run(3 * Dsp::kClocksPerSample - c.clock);
    EXPECT_NE(out[0], 0) << "clock " << c.clock;  // read at clock 31 before sample 0
    EXPECT_EQ(out[2] != 0, c.sample1Heard) << "clock " << c.clock;
    EXPECT_EQ(out[4], 0) << "clock " << c.clock;
  }
}

}  // namespace
}  // namespace kantelo::emu
