// FindFreeRun against the plain search on random and hand-picked adversarial images.
#include "spc/free_run.h"

#include <gtest/gtest.h>

#include <random>

#include "free_run_reference.h"

namespace kantelo {
namespace {

using Ram = std::array<std::uint8_t, 65536>;

// No two neighbours equal: no run anywhere.
Ram noRuns() {
  Ram ram;
  for (std::size_t a = 0; a < ram.size(); ++a) ram[a] = static_cast<std::uint8_t>(a);
  return ram;
}

void fill(Ram& ram, std::int64_t from, std::int64_t length, std::uint8_t value) {
  for (std::int64_t a = std::max<std::int64_t>(from, 0); a < std::min<std::int64_t>(from + length, 65536);
       ++a)
    ram[a] = value;
}

struct Echo {
  std::int32_t start, size;
};

void expectSame(const Ram& ram, Echo echo) {
  const auto want = testing::referenceFreeRun(ram, echo.start, echo.size);
  const auto got = FindFreeRun(ram, echo.start, echo.size);
  ASSERT_EQ(got, want) << "echo " << echo.start << "+" << echo.size;
}

// Where a run of the second-highest value can always lie, away from the echo region and from
// [from, from + length): its result shows whether the planted top-value run was taken, and it keeps
// the plain search to two passes.
std::int64_t sentinelPlace(Echo echo, std::int64_t from, std::int64_t length) {
  const std::int64_t end = std::int64_t{echo.start} + echo.size;
  for (std::int64_t at : {0x0300, 0x3000, 0x6000, 0x9000, 0xB000, 0xD800, 0xE800, 0xFE00}) {
    const bool clearOfEcho = at + 77 <= echo.start || at >= end;
    const bool clearOfRun = at + 78 <= from || at > from + length;
    if (clearOfEcho && clearOfRun) return at;
  }
  return -1;
}

TEST(FreeRun, AgreesWithPlainSearchOnAdversarialImages) {
  // Echo regions as the DSP gives them (EDL 0 -> 4, else n x 2048), including ones past $FFFF.
  const Echo echoes[] = {{0, 4},           {0x4000, 0x800}, {0xFF00, 4},      {0xFF00, 15 * 2048},
                         {0xC000, 0x4000}, {0x0100, 2048},  {0xF000, 0x1000}, {0x8800, 7 * 2048}};
  for (Echo echo : echoes) {
    SCOPED_TRACE(echo.start);
    const std::int64_t end = std::int64_t{echo.start} + echo.size;
    for (std::int64_t length : {76, 77, 78, 200}) {
      // Runs touching the echo region's edges from outside and from inside, straddling them, and
      // at the ends of the searched range.
      for (std::int64_t from :
           {std::int64_t{echo.start} - length, std::int64_t{echo.start} - length + 1,
            std::int64_t{echo.start}, end - 1, end, end - length, std::int64_t{0xFF}, std::int64_t{0x100},
            std::int64_t{0xFFC0} - length, std::int64_t{0xFFC0} - length + 1}) {
        Ram ram = noRuns();
        fill(ram, from, length, 0xFF);
        const std::int64_t sentinel = sentinelPlace(echo, from, length);
        ASSERT_GE(sentinel, 0);
        fill(ram, sentinel, 77, 0xFE);
        expectSame(ram, echo);
      }
    }
    // Two values side by side: 76 + 76, 77 + 76, 76 + 77, 77 + 77 and a long lower one under a higher one.
    for (auto [lower, upper] : {std::pair{76, 76}, {77, 76}, {76, 77}, {77, 77}, {100, 80}}) {
      Ram ram = noRuns();
      fill(ram, 0x2000, lower, 0xFE);
      fill(ram, 0x2000 + lower, upper, 0xFF);
      fill(ram, sentinelPlace(echo, 0x2000, lower + upper), 77, 0xFD);
      expectSame(ram, echo);
    }
  }
  // Searches that find nothing at all run every pass; a few of them.
  for (Echo echo : {Echo{0, 4}, Echo{0xFF00, 15 * 2048}}) {
    Ram ram = noRuns();
    fill(ram, 0x00C0, 0x100 - 0xC0 + 76, 0x33);  // only 76 of them above the floor
    fill(ram, 0xFFC0 - 76, 0x80, 0x34);          // only 76 of them below the IPL area
    expectSame(ram, echo);
    // The count never carries from the bottom of one value's pass to the top of the next.
    ram = noRuns();
    fill(ram, 0x0100, 45, 0x05);
    fill(ram, 0xFFA0, 32, 0x04);
    expectSame(ram, echo);
    EXPECT_EQ(FindFreeRun(ram, echo.start, echo.size), std::nullopt);
  }
}

TEST(FreeRun, AgreesWithPlainSearchOnRandomImages) {
  std::mt19937 rng(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 120; ++n) {
    Ram ram;
    // Few and high values, so the plain search ends soon and planted runs meet equal neighbours.
    for (auto& b : ram) b = static_cast<std::uint8_t>(255 - pick(0, 3));
    for (int planted = pick(0, 6); planted > 0; --planted)
      fill(ram, pick(0, 65535), pick(70, 90), static_cast<std::uint8_t>(255 - pick(0, 7)));
    fill(ram, pick(0x100, 0xFF00), 77, 0xF7);
    const int edl = pick(0, 15);
    Echo echo = {pick(0, 255) * 256, edl == 0 ? 4 : edl * 2048};
    if (n % 4 == 0) echo = {pick(0, 65535), pick(1, 70000)};  // any region at all
    SCOPED_TRACE(n);
    expectSame(ram, echo);
  }
}

// The song's return frame (three stack bytes, wrapping within page 1) splits runs like the echo
// region, also where its bytes equal the fill value and where it lies inside the echo region.
TEST(FreeRun, NoRunContainsTheReturnFrame) {
  for (Echo echo : {Echo{0, 4}, Echo{0x0100, 2048}, Echo{0x0180, 4}, Echo{0x0200, 2048}}) {
    for (int sp = 0; sp < 256; ++sp) {
      Ram ram = noRuns();
      fill(ram, 0x0100, 0x100, 0x00);  // page 1 all zero, as is the frame of PC $0000, PSW $00
      const std::array<std::int32_t, 3> frame = {0x100 + sp, 0x100 + ((sp - 1) & 0xFF),
                                                 0x100 + ((sp - 2) & 0xFF)};
      const auto got = FindFreeRun(ram, echo.start, echo.size, frame);
      // The plain search is slow here (255 passes before the zeros): the frame at the edges only.
      if (sp < 4 || (sp >= 0x4B && sp <= 0x50) || (sp >= 0xB0 && sp <= 0xB4) || sp >= 0xFC) {
        ASSERT_EQ(got, testing::referenceFreeRun(ram, echo.start, echo.size, frame))
            << "SP " << sp << ", echo " << echo.start;
      }
      if (echo.start == 0x0100) {
        EXPECT_EQ(got, std::nullopt);  // page 1 lies in the echo region
        continue;
      }
      ASSERT_TRUE(got.has_value()) << "page 1 keeps a part of 77 bytes or more, SP " << sp;
      for (std::int32_t f : frame) EXPECT_FALSE(f >= *got && f < *got + 77) << "SP " << sp;
    }
  }
}

TEST(FreeRun, TieBreaks) {
  Ram ram = noRuns();
  fill(ram, 0x1000, 200, 0xFF);
  EXPECT_EQ(FindFreeRun(ram, 0, 4), 0x107B);  // a longer run gives its top 77 bytes
  fill(ram, 0x8000, 77, 0xFF);
  EXPECT_EQ(FindFreeRun(ram, 0, 4), 0x8000);  // the topmost run of a value
  fill(ram, 0x0200, 77, 0x10);
  fill(ram, 0xF000, 77, 0x0F);
  EXPECT_EQ(FindFreeRun(ram, 0, 4), 0x8000);  // the highest value, wherever it lies
  fill(ram, 0xFF73, 77, 0xFF);
  EXPECT_EQ(FindFreeRun(ram, 0, 4), 0xFF73);  // up to $FFBF and no further
}

}  // namespace
}  // namespace kantelo
