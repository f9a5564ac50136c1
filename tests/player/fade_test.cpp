// The fade as a gain stage: full volume before it, a straight fall after its start, the last frame
// of the fade silent, the same samples however the output is cut into pieces.
#include "player/fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace kantelo::player {
namespace {

std::vector<std::int16_t> loud(std::size_t frames) {
  std::vector<std::int16_t> s(frames * 2);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = i % 2 ? -32768 : 32767;
  return s;
}

TEST(FadeOut, FullThenFallingToSilence) {
  FadeOut fade(10, 4);
  auto s = loud(20);
  fade.apply(s);
  for (std::size_t f = 0; f < 10; ++f) EXPECT_EQ(s[2 * f], 32767) << f;
  // 3/4, 2/4, 1/4 and 0/4 of full, truncated toward zero on both channels.
  const std::int16_t left[] = {24575, 16383, 8191, 0};
  const std::int16_t right[] = {-24576, -16384, -8192, 0};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(s[2 * (10 + k)], left[k]) << k;
    EXPECT_EQ(s[2 * (10 + k) + 1], right[k]) << k;
  }
  for (std::size_t f = 14; f < 20; ++f) EXPECT_EQ(s[2 * f], 0) << f;
  EXPECT_EQ(fade.position(), 20u);
}

TEST(FadeOut, MonotoneWhateverTheLength) {
  for (const std::size_t length : {1u, 2u, 7u, 320000u}) {
    const FadeOut fade(5, length);
    std::uint64_t previous = fade.gainDenominator();
    for (std::size_t f = 0; f < 5 + length + 2; ++f) {
      const std::uint64_t g = fade.gainNumerator(f);
      EXPECT_LE(g, previous) << length << " " << f;
      previous = g;
    }
    EXPECT_EQ(fade.gainNumerator(5 + length - 1), 0u) << length;
    EXPECT_EQ(fade.gainNumerator(4), fade.gainDenominator());
  }
  // No fade: silence from the start frame on.
  const FadeOut none(3, 0);
  EXPECT_EQ(none.gainNumerator(2), none.gainDenominator());
  EXPECT_EQ(none.gainNumerator(3), 0u);
}

TEST(FadeOut, PiecesGiveTheSameSamplesAsOneRun) {
  FadeOut whole(100, 333), pieces(100, 333);
  auto a = loud(600), b = a;
  whole.apply(a);
  std::size_t at = 0;
  for (const std::size_t n : {1u, 99u, 2u, 17u, 300u, 181u}) {
    pieces.apply(std::span(b).subspan(at * 2, n * 2));
    at += n;
  }
  ASSERT_EQ(at, 600u);
  EXPECT_EQ(a, b);
}

TEST(FadeOut, ForSeconds) {
  const FadeOut fade = FadeOut::forSeconds(2.0, 0.5, 32000);
  EXPECT_EQ(fade.endFrame(), 80000u);
  EXPECT_EQ(fade.gainNumerator(63999), fade.gainDenominator());
  EXPECT_LT(fade.gainNumerator(64000), fade.gainDenominator());
}

}  // namespace
}  // namespace kantelo::player
