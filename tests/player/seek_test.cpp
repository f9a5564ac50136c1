// Exact seeking: what follows a seek to any frame, forwards or back, across checkpoints or between
// them, is the straight run's from there, bit for bit; and render --start is the full render cut.
#include "player/seek.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "player/wav_export.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

std::vector<std::int16_t> straight(const std::vector<std::uint8_t>& song, std::size_t frames) {
  SeekableSong s(song, EchoClear::No);
  const auto all = s.next(frames);
  return {all.begin(), all.end()};
}

TEST(Seek, AfterASeekComesTheStraightRunsSound) {
  KANTELO_REQUIRE_SHARED("corpus");
  constexpr std::size_t kSecond = 32000, kLook = 3000;
  for (const char* name : {"libsfx__chrono_trigger_robo.spc", "aikiriao__satorivania_eyes_on_me_amk.spc"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> song = readSongBytes(testing::corpusDir() / name);
    const std::vector<std::int16_t> want = straight(song, 21 * kSecond);
    for (const std::size_t spacing : {kCheckpointFrames, kSecond / 3}) {
      SCOPED_TRACE(spacing);
      SeekableSong s(song, EchoClear::No, spacing);
      // Forwards past checkpoints, onto them, just after them, back to the start and back again.
      for (const std::size_t at :
           {std::size_t{0}, 5 * kSecond + 17, 4 * kSecond, 4 * kSecond + 1, 20 * kSecond, kSecond / 3,
            std::size_t{1}, 12 * kSecond + 12345, 8 * kSecond - 1}) {
        SCOPED_TRACE(at);
        s.seek(at);
        EXPECT_EQ(s.position(), at);
        const auto got = s.next(kLook);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin() + static_cast<std::ptrdiff_t>(2 * at)));
        // And on from there without a seek.
        const auto more = s.next(kLook);
        ASSERT_TRUE(std::equal(more.begin(), more.end(),
                               want.begin() + static_cast<std::ptrdiff_t>(2 * (at + kLook))));
      }
      EXPECT_GE(s.checkpoints(), 20 * kSecond / spacing);
    }
  }
}

// A player puts the machine after a seek into an APU that has its own cycle count: moved on to it
// by whole 128-cycle steps, it plays exactly what it would have played where it was.
TEST(Seek, TheMachineGoesOnAlikeOnALaterClock) {
  KANTELO_REQUIRE_SHARED("corpus");
  const std::vector<std::uint8_t> song =
      readSongBytes(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc");
  SeekableSong s(song, EchoClear::No);
  s.seek(7 * 32000 + 5);
  emu::Apu same, later;
  same.copyStateFrom(s.machine());
  later.run(1'234'567);  // a clock far on, not on the machine's phase
  later.copyStateFrom(s.machine(), later.cycles());
  EXPECT_GE(later.cycles(), 1'234'567u);
  EXPECT_EQ((later.cycles() - same.cycles()) % emu::Apu::kClockShiftUnit, 0u);
  const auto render = [](emu::Apu& apu) {
    std::vector<std::int16_t> out(2 * (32000 + 16));
    apu.setOutput(out.data(), 32000 + 16);
    apu.run(32000 * emu::kCyclesPerSample);
    out.resize(2 * apu.outputFrames());
    return out;
  };
  EXPECT_TRUE(render(same) == render(later));
}

std::vector<char> fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Seek, RenderFromAStartIsTheFullRenderCut) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const auto song = testing::corpusDir() / "libsfx__chrono_trigger_robo.spc";  // tagged 92 s + 1 s fade
  const auto full = testing::runCli({"render", "--direct", "-o", (dir / "full.wav").string(), song.string()});
  ASSERT_EQ(full.status, 0) << full.err;
  const std::vector<char> whole = fileBytes(dir / "full.wav");
  for (const char* start : {"0", "0.25", "44.00003", "92.5"}) {
    SCOPED_TRACE(start);
    const auto part =
        testing::runCli({"render", "--start", start, "-o", (dir / "part.wav").string(), song.string()});
    ASSERT_EQ(part.status, 0) << part.err;
    const std::vector<char> cut = fileBytes(dir / "part.wav");
    const auto frame = static_cast<std::size_t>(std::llround(std::stod(start) * 32000));
    ASSERT_EQ(cut.size(), whole.size() - 4 * frame);
    EXPECT_TRUE(
        std::equal(cut.begin() + 44, cut.end(), whole.begin() + 44 + static_cast<std::ptrdiff_t>(4 * frame)));
  }
}

}  // namespace
}  // namespace kantelo::player
