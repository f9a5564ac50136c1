#include "base/text_format.h"

#include <gtest/gtest.h>

namespace kantelo {
namespace {

TEST(TextFormat, HexWithoutLeadingZeros) {
  EXPECT_EQ(hexText(0), "0");
  EXPECT_EQ(hexText(0x0A), "A");
  EXPECT_EQ(hexText(0xFF), "FF");
  EXPECT_EQ(hexText(0x10), "10");
}

TEST(TextFormat, SingleHasSevenDigitsAndNoTrailingZeros) {
  EXPECT_EQ(singleText(41.5f), "41.5");
  EXPECT_EQ(singleText(120.0f), "120");
  EXPECT_EQ(singleText(0.1234567891f), "0.1234568");
  EXPECT_EQ(singleText(119.99999f), "120");  // rounded to seven digits
}

}  // namespace
}  // namespace kantelo
