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

// A path arrives as UTF-8 from the windows; text that cannot be UTF-8 (a Windows command line in its
// ANSI code page) is read as the system's narrow text, as before.
TEST(TextFormat, PathsAreUtf8TextElseNarrowText) {
  for (const std::string utf8 : {"song.spc", "Mission \xC3\xA9.spc", "\xE4\xB9\x90/\xF0\x9F\x8E\xB5.spc"}) {
    const std::u8string got = pathFromText(utf8).u8string();
    EXPECT_EQ(std::string(got.begin(), got.end()), utf8);
  }
  for (const std::string narrow : {"caf\xE9.spc", "\xC3", "\xE4\xB9",
                                   "a\x80"
                                   "b"})
    EXPECT_EQ(pathFromText(narrow), std::filesystem::path(narrow)) << narrow;
}

}  // namespace
}  // namespace kantelo
