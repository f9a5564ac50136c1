/*
 * Steps the noise register by hand through its whole cycle, then lets the DSP clock it at several
 * FLG rates, and last compares a noise voice's OUTX with the register it plays.
 */
#include "emu/noise.h"

#include <gtest/gtest.h>

#include <set>

#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

TEST(Noise, MaximalLengthSequence) {
  int noise = 0x4000;
  std::set<int> seen;
  // 32767 is 2^15 - 1: every nonzero 15-bit value comes up once before the start returns. Zero
  // must stay out, as its two low bits would shift in 0 for good.
  for (int i = 0; i < 32767; ++i) {
    ASSERT_TRUE(seen.insert(noise).second) << "repeats after " << i;
    ASSERT_GT(noise, 0);
    ASSERT_LT(noise, 0x8000);
    noise = nextNoise(noise);
  }
  EXPECT_EQ(noise, 0x4000);
  EXPECT_EQ(nextNoise(0x4000), 0x2000);  // bit 0 ^ bit 1 = 0 shifts in
  EXPECT_EQ(nextNoise(0x0001), 0x4000);
}

TEST(Noise, ClockedAtTheFlgRate) {
  for (int rate : {0, 31, 28, 20}) {
    testing::DspFixture f;
    f.dsp.write(dspreg::kFlg, rate);
    int changes = 0;
    int last = f.dsp.noise();
    for (int i = 0; i < 480; ++i) {
      f.samples(1);
      if (f.dsp.noise() != last) ++changes, last = f.dsp.noise();
    }
    // Rate 0 stops the noise, so it is kept out of the division.
    EXPECT_EQ(changes, rate == 0 ? 0 : 480 / kRatePeriods[rate]) << "rate " << rate;
  }
}

TEST(Noise, NoiseVoicePlaysTheRegister) {
  testing::DspFixture f;
  f.dsp.write(dspreg::kNon, 1);
  f.dsp.write(dspreg::kFlg, 31);
  f.voiceReg(0, dspreg::kGain, 0x7F);
  f.keyOn(1);
  f.samples(10);
  // OUTX shows the noise value scaled by the envelope ($7F0 / $800), high byte.
  const int value = static_cast<std::int16_t>(f.dsp.noise() * 2);
  const int out = value * 0x7F0 >> 11 & ~1;
  EXPECT_NEAR(static_cast<std::int8_t>(f.dsp.read(dspreg::kOutx)), out >> 8, 1);
}

}  // namespace
}  // namespace kantelo::emu
