/*
 * Feeds counts into the meter and checks the text of each tick. A tick takes the counter, sets it
 * back to 0 and shows the sum of the last ten ticks, so one count stays visible for ten ticks.
 */
#include "tools/rate_meter.h"

#include <gtest/gtest.h>

namespace kantelo {
namespace {

TEST(RateMeter, OneMonitorTickPerMeterTickClimbsToForty) {
  RateMeter meter;
  std::int32_t counter = 0;
  for (int tick = 1; tick <= 14; ++tick) {
    counter += 4;
    // Tick 3 shows 12 and tick 10 shows 40; from tick 11 on, each new 4 replaces an old one.
    EXPECT_EQ(meter.tick(counter), std::to_string(4 * std::min(tick, 10)) + " B/s") << "tick " << tick;
    EXPECT_EQ(counter, 0);
  }
}

TEST(RateMeter, OneBlockShowsForTenTicksThenDropsToZero) {
  RateMeter meter;
  std::int32_t counter = 0;
  EXPECT_EQ(meter.tick(counter), "0 B/s");
  counter = 256;
  for (int tick = 1; tick <= 10; ++tick) EXPECT_EQ(meter.tick(counter), "256 B/s") << "tick " << tick;
  EXPECT_EQ(meter.tick(counter), "0 B/s");
}

TEST(RateMeter, BurstAboveSixteenBitsShowsItsTrueCount) {
  RateMeter meter;
  std::int32_t counter = 65280;  // one whole upload counted between two ticks
  EXPECT_EQ(meter.tick(counter), "65280 B/s");
  counter = 40000;
  EXPECT_EQ(meter.tick(counter), "105280 B/s");
}

}  // namespace
}  // namespace kantelo
