#include "emu/gaussian.h"

#include <gtest/gtest.h>

#include <array>

namespace kantelo::emu {
namespace {

TEST(Gaussian, TableIsTheChipsBell) {
  EXPECT_EQ(kGaussTable[0], 0);
  EXPECT_EQ(kGaussTable[255], 370);
  EXPECT_EQ(kGaussTable[256], 374);
  EXPECT_EQ(kGaussTable[511], 1305);
  for (std::size_t i = 1; i < kGaussTable.size(); ++i) ASSERT_LE(kGaussTable[i - 1], kGaussTable[i]) << i;
  // The four weights of every fraction sum to unity (2048) within one.
  for (int f = 0; f < 256; ++f) {
    const int sum = kGaussTable[255 - f] + kGaussTable[511 - f] + kGaussTable[256 + f] + kGaussTable[f];
    EXPECT_NEAR(sum, 2048, 1) << "fraction " << f;
  }
}

TEST(Gaussian, EdgesOfTheTable) {
  using In = std::array<std::int32_t, 4>;
  struct Case {
    In in;
    int fraction, expected;
  } cases[] = {
      {{10000, 10000, 10000, 10000}, 0, 10004},      // weights 370+1305+374 over unity
      {{10000, 10000, 10000, 10000}, 255, 10004},    // mirrored
      {{10000, 10000, 10000, 10000}, 128, 9998},     // each product truncates on its own
      {{0, 10000, 10000, -30000}, 0, 8198},          // the last tap weighs 0 at fraction 0...
      {{-30000, 10000, 10000, 0}, 255, 8198},        // ...and the first at fraction 255
      {{32766, 32766, 32766, 32766}, 0, -32756},     // the first three taps' sum wraps at 16 bits
      {{-32768, -32768, -32768, -32768}, 0, 32752},  // in both directions
      {{32766, 32766, 32766, 32766}, 255, 32766},    // the last tap's addition saturates instead
      {{-32768, -32768, -32768, -32768}, 128, -32768},
      {{3, 5, 7, 9}, 77, 4},  // the result's low bit is cleared
  };
  for (const Case& c : cases)
    EXPECT_EQ(gaussianInterpolate(c.in.data(), c.fraction), c.expected) << "fraction " << c.fraction;
}

}  // namespace
}  // namespace kantelo::emu
