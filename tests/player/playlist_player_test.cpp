// Moving through a playlist on a fake clock: songs of an archive loaded into the virtual APU through
// the one load operation, the next one when a song's length and fade have passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "player/backends/real_time_apu.h"
#include "player/backends/virtual_apu_port.h"
#include "player/playlist.h"
#include "spc/spc_layout.h"
#include "support/platform.h"
#include "support/shared_data.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

#ifdef KANTELO_TEST_ARCHIVES
#include "archive_maker.h"
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

#ifdef KANTELO_TEST_ARCHIVES
// How much of the APU's RAM holds the song's RAM as the file has it (the stub and a few bytes the
// song wrote since it resumed differ).
double ramLikeness(const VirtualApuPort& port, const std::vector<std::uint8_t>& file) {
  std::size_t same = 0;
  for (std::size_t a = 0; a < 0x10000; ++a) same += port.apu().ram()[a] == file[spc_layout::kRam + a];
  return static_cast<double>(same) / 0x10000;
}

TEST(PlaylistPlayer, ArchiveSongsPlayOnTheVirtualApuAndAdvanceOnTheirTime) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  std::vector<testing::MadeEntry> entries;
  for (const char* song : {"libsfx__chrono_trigger_robo.spc", "chipplayer__kdl3_mission_completed_xid6.spc",
                           "chipplayer__dkc2_forest_interlude_xid6.spc"})
    entries.emplace_back(song, testing::fileBytes(testing::corpusDir() / song));
  const fs::path path = dir / "set.7z";
  testing::makeArchive(path, testing::kWritableFormats[1], entries);
  const Playlist list = Playlist::open(path);
  ASSERT_EQ(list.size(), 3u);

  VirtualApuPort port;
  HeadlessHost host;
  MainState state;
  SteadyClock loadClock;  // bounds the load's own waits; the virtual APU answers well within them
  Loader loader(port, host, host, state, loadClock);
  FakeClock clock(1000.0);
  std::vector<std::size_t> loads;
  PlaylistPlayer player(list, clock, [&](std::size_t i) {
    loads.push_back(i);
    loadEntry(loader, list, i);
  });
  const auto expectPlaying = [&](std::size_t i) {
    ASSERT_EQ(player.current(), i);
    EXPECT_FALSE(loader.outcome().error.has_value()) << loader.outcome().error->what();
    EXPECT_EQ(host.tags[static_cast<std::size_t>(TagLabel::Game)], list[i].game);
    EXPECT_GT(ramLikeness(port, list.bytesOf(i)), 0.99);
    for (std::size_t other = 0; other < list.size(); ++other)
      if (other != i) {
        EXPECT_LT(ramLikeness(port, list.bytesOf(other)), 0.9);
      }
  };

  ASSERT_TRUE(player.play(1));
  expectPlaying(1);
  const double total = list[1].length.totalSeconds();
  ASSERT_GT(list[1].length.fadeSeconds, 0);
  EXPECT_DOUBLE_EQ(player.totalSeconds(), total);
  clock.advance(total - 0.01);
  EXPECT_FALSE(player.tick());
  // Paused time does not count.
  player.setPaused(true);
  clock.advance(500);
  EXPECT_FALSE(player.tick());
  player.setPaused(false);
  EXPECT_NEAR(player.elapsed(), total - 0.01, 1e-9);
  EXPECT_EQ(loads, (std::vector<std::size_t>{1}));

  clock.advance(0.02);
  EXPECT_TRUE(player.tick());
  expectPlaying(2);
  EXPECT_NEAR(player.elapsed(), 0.0, 1e-9);

  EXPECT_TRUE(player.previous());
  expectPlaying(1);
  EXPECT_TRUE(player.next());
  EXPECT_FALSE(player.next());
  expectPlaying(2);

  // After the last song's time, playing stops.
  clock.advance(list[2].length.totalSeconds() + 0.01);
  EXPECT_TRUE(player.tick());
  EXPECT_FALSE(player.current().has_value());
  EXPECT_FALSE(player.tick());
  EXPECT_EQ(loads, (std::vector<std::size_t>{1, 2, 1, 2}));
}
#endif

// On the real-time APU the fade is on what the sound device pulls: a song loaded through the port
// functions plays at full volume, and under a fade that has run out it is silent, chips untouched.
TEST(PlaylistPlayer, TheRealTimeApusFadeSilencesTheOutputOnly) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path file = testing::corpusDir() / "libsfx__chrono_trigger_robo.spc";
  FakeClock wall;  // still: the APU runs only as the pulls and port calls drive it
  RealTimeApu apu(wall);
  HeadlessHost host;
  MainState state;
  SteadyClock loadClock;
  Loader loader(apu, host, host, state, loadClock);
  loader.LoadAPU(file.string());
  ASSERT_FALSE(loader.outcome().error.has_value());
  std::vector<std::int16_t> pull(2 * 16000);
  apu.render(pull.data(), 16000);
  const auto loud = [](const std::vector<std::int16_t>& s, std::size_t from) {
    return std::any_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(),
                       [](std::int16_t v) { return std::abs(v) > 100; });
  };
  ASSERT_TRUE(loud(pull, 0));
  apu.setFade(FadeOut(0, 4000));
  apu.render(pull.data(), 16000);
  EXPECT_TRUE(std::any_of(pull.begin(), pull.begin() + 2000, [](std::int16_t v) { return v != 0; }));
  EXPECT_FALSE(loud(pull, 2 * 4000 - 2));
  EXPECT_TRUE(std::all_of(pull.begin() + 2 * 4000, pull.end(), [](std::int16_t v) { return v == 0; }));
  // The chips play on: with the fade gone the song is heard again.
  apu.setFade(std::nullopt);
  apu.render(pull.data(), 16000);
  EXPECT_TRUE(loud(pull, 0));
}

TEST(PlaylistPlayer, TimesOfUntaggedAndForcedSongs) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  fs::copy_file(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc", dir / "1.spc");
  fs::copy_file(testing::corpusDir() / "legacyspc__dkc2_roller_coaster.spc", dir / "2.spc");
  Playlist list = Playlist::open(dir.path());
  ASSERT_EQ(list.size(), 2u);
  FakeClock clock;
  const auto noLoad = [](std::size_t) {};
  const PlaylistPlayer tagged(list, clock, noLoad);
  EXPECT_EQ(tagged.timesOf(0), (std::pair<double, double>{92.0, 1.0}));
  EXPECT_EQ(tagged.timesOf(1), (std::pair<double, double>{180.0, 10.0}));
  // A detected length plays an untagged song by the loop rule; the tags still win over one.
  DetectedLength loop;
  loop.kind = LengthKind::Loop;
  loop.introSeconds = 5.0;
  loop.loopSeconds = 20.0;
  list.setDetected(0, loop);
  list.setDetected(1, loop);
  EXPECT_EQ(tagged.timesOf(0), (std::pair<double, double>{92.0, 1.0}));
  EXPECT_EQ(tagged.timesOf(1), (std::pair<double, double>{45.0, 10.0}));
  PlayTimes threeLoops;
  threeLoops.detected = {.loops = 3, .fadeSeconds = 4.0};
  EXPECT_EQ(PlaylistPlayer(list, clock, noLoad, threeLoops).timesOf(1),
            (std::pair<double, double>{65.0, 4.0}));
  DetectedLength end;
  end.kind = LengthKind::End;
  end.endSeconds = 12.5;
  list.setDetected(1, end);
  EXPECT_EQ(tagged.timesOf(1), (std::pair<double, double>{12.5, 0.0}));
  list.setDetected(1, DetectedLength{});  // nothing found: the defaults
  EXPECT_EQ(tagged.timesOf(1), (std::pair<double, double>{180.0, 10.0}));
  PlayTimes forced;
  forced.forcedSeconds = 2.5;
  const PlaylistPlayer short_(list, clock, noLoad, forced);
  EXPECT_EQ(short_.timesOf(0), (std::pair<double, double>{2.5, 0.0}));
  PlaylistPlayer player(list, clock, noLoad);
  EXPECT_FALSE(player.play(2));
  EXPECT_FALSE(player.previous());
  EXPECT_TRUE(player.next());
  EXPECT_EQ(player.current(), 0u);
}

}  // namespace
}  // namespace kantelo::player
