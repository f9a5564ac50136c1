#include <gtest/gtest.h>

#include "dsp_fixture.h"
#include "emu/gaussian.h"

namespace kantelo::emu {
namespace {

using testing::DspFixture;

constexpr int kEsa = 0x40;    // echo buffer at $4000
constexpr int kLength = 512;  // EDL 1: 2 KiB, 512 stereo samples

// An echo buffer holding one left-channel impulse at sample `at`, heard through echo volume only.
void setUpImpulse(DspFixture& f, int at, int flg) {
  f.dsp.write(dspreg::kEsa, kEsa);
  f.dsp.write(dspreg::kEdl, 1);
  f.dsp.write(dspreg::kEvolL, 0x7F);
  f.dsp.write(dspreg::kEvolR, 0x7F);
  f.dsp.write(dspreg::kFlg, flg);
  f.ram[kEsa * 0x100 + at * 4 + 1] = 0x10;  // left sample $1000
}

std::vector<int> nonZeroLeft(const std::vector<std::int16_t>& out, int expectValue) {
  std::vector<int> at;
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    EXPECT_EQ(out[i * 2 + 1], 0) << "right channel at " << i;
    if (out[i * 2]) {
      EXPECT_EQ(out[i * 2], expectValue) << "at " << i;
      at.push_back(static_cast<int>(i));
    }
  }
  return at;
}

// Tap 7 weighs the sample just read, tap 0 the one read seven samples before; the buffer is
// read again from its start after EDL * 2 KiB.
TEST(Echo, FirTapOrderAndBufferWrap) {
  for (int tap : {7, 3, 0}) {
    DspFixture f;
    setUpImpulse(f, 10, 0x20);                   // echo writes disabled: the impulse stays
    f.dsp.write(tap * 0x10 + dspreg::kFir, 64);  // unity gain
    // $1000 is read as $800; the echo volume gives $800 * 127 >> 7.
    const auto at = nonZeroLeft(f.samples(kLength + 40), 0x800 * 127 >> 7);
    const int delay = 7 - tap;
    EXPECT_EQ(at, (std::vector<int>{10 + delay, 10 + kLength + delay})) << "tap " << tap;
  }
}

// Taps beyond 0 count however they were set: by a snapshot's registers, and still after
// another tap is cleared.
TEST(Echo, TapsFromALoadedImageAndAfterAnotherIsCleared) {
  for (bool loaded : {true, false}) {
    DspFixture f;
    if (loaded) {
      auto image = f.dsp.registers();
      image[5 * 0x10 + dspreg::kFir] = 64;
      f.dsp.load(image);
    } else {
      f.dsp.write(3 * 0x10 + dspreg::kFir, 64);
      f.dsp.write(5 * 0x10 + dspreg::kFir, 64);
      f.dsp.write(3 * 0x10 + dspreg::kFir, 0);
    }
    setUpImpulse(f, 10, 0x20);
    EXPECT_EQ(nonZeroLeft(f.samples(40), 0x800 * 127 >> 7), std::vector<int>{10 + 7 - 5}) << loaded;
  }
}

// A buffer that runs past $FFFF goes on at $0000: from $FC00, its 257th sample is read at $0000.
TEST(Echo, BufferRunsOnPastTheTopOfRam) {
  DspFixture f;
  setUpImpulse(f, 0, 0x20);
  f.ram[kEsa * 0x100 + 1] = 0;
  f.dsp.write(dspreg::kEsa, 0xFC);
  f.dsp.write(7 * 0x10 + dspreg::kFir, 64);
  f.samples(1);  // the first sample still reads through the ESA latch from before
  f.ram[0x0001] = 0x10;
  EXPECT_EQ(nonZeroLeft(f.samples(300), 0x800 * 127 >> 7), std::vector<int>{255});
}

TEST(Echo, WritesReplaceTheBufferUnlessDisabled) {
  DspFixture f;
  setUpImpulse(f, 10, 0x00);  // echo writes on, nothing to write but silence
  f.dsp.write(7 * 0x10 + dspreg::kFir, 64);
  const auto at = nonZeroLeft(f.samples(kLength + 40), 0x800 * 127 >> 7);
  EXPECT_EQ(at, std::vector<int>{10});
  EXPECT_EQ(f.ram[kEsa * 0x100 + 10 * 4 + 1], 0);
}

TEST(Echo, FeedbackAndVoiceInputReachTheBuffer) {
  DspFixture f;
  f.dsp.write(dspreg::kEsa, kEsa);
  f.dsp.write(dspreg::kEdl, 1);
  f.dsp.write(dspreg::kEon, 1);
  // A steady full-scale voice 0: every block the same nibbles, looping.
  f.ram[DspFixture::kSample] = 0xB3;
  for (int i = 1; i < 9; ++i) f.ram[DspFixture::kSample + i] = 0x77;
  f.voiceReg(0, dspreg::kPitchH, 0x10);
  f.voiceReg(0, dspreg::kGain, 0x7F);
  f.voiceReg(0, dspreg::kVolL, 0x40);
  f.dsp.write(dspreg::kFlg, 0x00);
  f.keyOn(1);
  f.samples(20);
  // The voice's output, scaled by its volume, lands in the buffer (low bit cleared).
  const std::int32_t c = f.dsp.voice(0).buffer[0];
  const std::int32_t steady[4] = {c, c, c, c};
  const int voiceOut = gaussianInterpolate(steady, 0) * f.dsp.voice(0).env >> 11 & ~1;
  const int expected = (voiceOut * 0x40 >> 7) & ~1;
  const int w = (f.dsp.echoFrameOffset() + kLength * 4 - 8) % (kLength * 4);  // written last sample
  const int written = static_cast<std::int16_t>(f.ram[kEsa * 0x100 + w] | f.ram[kEsa * 0x100 + w + 1] << 8);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(f.ram[kEsa * 0x100 + w + 2] | f.ram[kEsa * 0x100 + w + 3] << 8, 0);  // right volume 0
}

}  // namespace
}  // namespace kantelo::emu
