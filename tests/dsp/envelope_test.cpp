#include "emu/envelope.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

using testing::DspFixture;

// Samples between two changes of voice 0's envelope level, once it has started moving.
int stepInterval(DspFixture& f) {
  const int start = f.dsp.voice(0).env;
  int n = 0;
  while (f.dsp.voice(0).env == start && n < 100000) f.samples(1), ++n;
  const int first = f.dsp.voice(0).env;
  int m = 0;
  while (f.dsp.voice(0).env == first && m < 100000) f.samples(1), ++m;
  return m;
}

TEST(Envelope, RateCounterFiresEveryPeriod) {
  for (int rate = 1; rate < 32; ++rate) {
    int fired = 0;
    for (int c = 0; c < kCounterRange; ++c) fired += rateFires(c, rate);
    EXPECT_EQ(fired, kCounterRange / kRatePeriods[rate]) << "rate " << rate;
  }
  for (int c = 0; c < kCounterRange; ++c) ASSERT_FALSE(rateFires(c, 0));
}

// GAIN linear increase: +32 per step, one step per period of its rate.
TEST(Envelope, GainRatesFollowTheRateTable) {
  for (int rate : {31, 30, 26, 21, 17, 12, 8, 4}) {
    DspFixture f;
    f.voiceReg(0, dspreg::kGain, 0xC0 | rate);
    f.keyOn(1);
    EXPECT_EQ(stepInterval(f), kRatePeriods[rate]) << "rate " << rate;
    EXPECT_EQ(f.dsp.voice(0).env % 0x20, 0);
  }
}

struct GainCase {
  int gain;
  int startEnv;
  std::vector<int> levels;  // env after each of the next samples (rate 31: a step per sample)
};

TEST(Envelope, GainModes) {
  const GainCase cases[] = {
      {0x40, 0x000, {0x400, 0x400}},                // direct: the value times 16
      {0x9F, 0x050, {0x030, 0x010, 0x000, 0x000}},  // linear decrease by 32, floored at 0
      {0xBF, 0x7FF, {0x7F7, 0x7EF}},                // exponential: -1, then -(env >> 8)
      {0xDF, 0x7C0, {0x7E0, 0x7FF, 0x7FF}},         // linear increase, clamped at the top
      {0xFF, 0x5E0, {0x600, 0x608, 0x610}},         // bent: +32 below 3/4, then +8
  };
  for (const GainCase& c : cases) {
    DspFixture f;
    f.voiceReg(0, dspreg::kGain, 0x00);
    f.keyOn(1);
    f.samples(8);  // through the key-on delay
    // The start level through GAIN itself: direct mode sets a multiple of 16, and one step of a
    // linear increase from $7F0 clamps at the top, $7FF.
    f.voiceReg(0, dspreg::kGain, std::min(c.startEnv, 0x7F0) >> 4);
    f.samples(1);
    if (c.startEnv == 0x7FF) f.voiceReg(0, dspreg::kGain, 0xDF), f.samples(1);
    ASSERT_EQ(f.dsp.voice(0).env, c.startEnv) << "gain " << c.gain;
    f.voiceReg(0, dspreg::kGain, c.gain);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      f.samples(1);
      EXPECT_EQ(f.dsp.voice(0).env, c.levels[i]) << "gain " << c.gain << " sample " << i;
    }
    // A level that has settled is what the CPU reads in ENVX, its top seven bits.
    if (c.levels.back() == c.levels[c.levels.size() - 2]) {
      f.samples(2);
      EXPECT_EQ(f.envx(0), c.levels.back() >> 4) << "gain " << c.gain;
    }
  }
}

// ADSR: attack to the top, decay to the sustain level, sustain rate, then release.
TEST(Envelope, AdsrPhases) {
  DspFixture f;
  // Attack 15 (+1024 per sample), decay 7 (rate 30), sustain level 3 (env >> 8 == 3), SR 31.
  f.voiceReg(0, dspreg::kAdsr0, 0x80 | 7 << 4 | 15);
  f.voiceReg(0, dspreg::kAdsr1, 3 << 5 | 31);
  f.keyOn(1);
  int samples = 0;
  while (f.dsp.voice(0).envMode != EnvMode::Decay && samples < 100) f.samples(1), ++samples;
  EXPECT_EQ(f.dsp.voice(0).env, 0x7FF);
  while (f.dsp.voice(0).envMode == EnvMode::Decay && samples < 10000) f.samples(1), ++samples;
  EXPECT_EQ(f.dsp.voice(0).envMode, EnvMode::Sustain);
  // The level is compared on every sample, also where the rate holds the envelope still.
  EXPECT_EQ(f.dsp.voice(0).hiddenEnv >> 8, 3);
  f.samples(200);
  EXPECT_LT(f.dsp.voice(0).env >> 8, 3);  // the sustain rate keeps decreasing it

  // Release: -8 on every sample, whatever the rates. From near the top (GAIN's direct mode for a
  // sample), so that the release has a long way down.
  f.voiceReg(0, dspreg::kAdsr0, 0x00);
  f.voiceReg(0, dspreg::kGain, 0x7F);
  f.samples(1);
  f.voiceReg(0, dspreg::kAdsr0, 0x80 | 7 << 4 | 15);
  ASSERT_EQ(f.dsp.voice(0).env, 0x7F0);
  f.dsp.write(dspreg::kKoff, 1);
  f.samples(2);
  f.dsp.write(dspreg::kKoff, 0);
  EXPECT_EQ(f.dsp.voice(0).envMode, EnvMode::Release);
  const int before = f.dsp.voice(0).env;
  f.samples(10);
  EXPECT_EQ(before - f.dsp.voice(0).env, 80);
  f.samples(256);
  EXPECT_EQ(f.dsp.voice(0).env, 0);
}

TEST(Envelope, AttackRatesFollowTheRateTable) {
  for (int attack : {0, 3, 9, 14}) {
    DspFixture f;
    f.voiceReg(0, dspreg::kAdsr0, 0x80 | attack);
    f.keyOn(1);
    EXPECT_EQ(stepInterval(f), kRatePeriods[attack * 2 + 1]) << "attack " << attack;
  }
}

}  // namespace
}  // namespace kantelo::emu
