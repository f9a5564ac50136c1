// kantelo-cli render, list and play as a user runs them: render to the tagged length with the fade
// applied, list's JSON of an archive, and play through SDL's dummy driver to the end of a list.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "player/fade.h"
#include "player/recording.h"
#include "player/song_loop.h"
#include "player/wav_export.h"
#include "spc/song_length.h"
#include "support/platform.h"
#include "support/shared_data.h"

#ifdef KANTELO_TEST_ARCHIVES
#include "archive_maker.h"
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

std::vector<std::int16_t> wavSamples(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

// The default render is the tagged length and fade; it must be the plain render of that length
// with exactly the fade's gains applied, ending in silence.
TEST(RenderCommand, DefaultsToTheTaggedLengthWithTheFade) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path song = testing::corpusDir() / "chipplayer__kdl3_mission_completed_xid6.spc";
  const SongLength length = ReadSongLength(song);
  ASSERT_EQ(length.lengthSource, LengthSource::Xid6);
  ASSERT_GT(length.fadeSeconds, 1.0);

  const auto faded =
      testing::runCli({"render", "--direct", "-o", (dir / "faded.wav").string(), song.string()});
  ASSERT_EQ(faded.status, 0) << faded.err;
  char total[32];
  std::snprintf(total, sizeof total, "%.17g", length.totalSeconds());
  const auto plain = testing::runCli(
      {"render", "--direct", "--seconds", total, "-o", (dir / "plain.wav").string(), song.string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Not a terminal: no progress line.
  EXPECT_EQ(faded.err, "");

  const std::vector<std::int16_t> got = wavSamples(dir / "faded.wav");
  std::vector<std::int16_t> want = wavSamples(dir / "plain.wav");
  const std::size_t frames = static_cast<std::size_t>(std::llround(length.totalSeconds() * kOutputRate));
  ASSERT_EQ(got.size(), 2 * frames);
  ASSERT_EQ(want.size(), 2 * frames);
  const std::size_t fadeFrames = static_cast<std::size_t>(std::llround(length.fadeSeconds * kOutputRate));
  // The song is not silent where the fade starts, so the fade has something to do.
  const std::size_t fadeStart = frames - fadeFrames;
  EXPECT_TRUE(std::any_of(want.begin() + 2 * fadeStart, want.begin() + 2 * (fadeStart + 4000),
                          [](std::int16_t s) { return std::abs(s) > 100; }));
  FadeOut(fadeStart, fadeFrames).apply(want);
  EXPECT_TRUE(got == want);
  EXPECT_EQ(got[2 * frames - 2], 0);
  EXPECT_EQ(got[2 * frames - 1], 0);
  // Before the fade, the samples are the plain render's.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2 * fadeStart, wavSamples(dir / "plain.wav").begin()));

  // A song whose tag gives no length: its detected intro, the loops asked for and the fade.
  const fs::path untagged = testing::corpusDir() / "legacyspc__dkc2_roller_coaster.spc";
  ASSERT_FALSE(ReadSongLength(untagged).known());
  const SongLength detected = playLength(findSongLength(readSongBytes(untagged)), {.loops = 1});
  ASSERT_TRUE(detected.known());
  const auto once = testing::runCli(
      {"render", "--direct", "--loops", "1", "-o", (dir / "once.wav").string(), untagged.string()});
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(wavSamples(dir / "once.wav").size(),
            2u * static_cast<std::size_t>(std::llround(detected.totalSeconds() * kOutputRate)));
  // One with neither tags nor anything detected: the old ten seconds, unfaded.
  const fs::path silent = testing::corpusDir() / "snestracker__derp_pc2000.spc";
  ASSERT_FALSE(ReadSongLength(silent).known());
  const auto ten = testing::runCli({"render", "--direct", "-o", (dir / "ten.wav").string(), silent.string()});
  ASSERT_EQ(ten.status, 0) << ten.err;
  EXPECT_EQ(wavSamples(dir / "ten.wav").size(), 2u * 10 * kOutputRate);
}

#ifdef KANTELO_TEST_ARCHIVES
TEST(ListCommand, ArchiveAsJson) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path corpus = testing::corpusDir();
  const char* const songs[] = {"libsfx__chrono_trigger_robo.spc", "pyid666__snesgss_binary_tag.spc"};
  const fs::path archive = dir / "set.zip";
  testing::makeArchive(archive, testing::kWritableFormats[0],
                       {{"03 Robo.spc", testing::fileBytes(corpus / songs[0])},
                        {"x-04.spc", testing::fileBytes(corpus / songs[1])},
                        {"link.spc", {}, testing::MadeEntry::Symlink, "03 Robo.spc"}});
  const auto run = testing::runCli({"list", "--json", archive.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["path"], archive.string());
  ASSERT_EQ(j["songs"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const nlohmann::json& s = j["songs"][i];
    const SongLength l = ReadSongLength(corpus / songs[i]);
    EXPECT_EQ(s["index"], i + 1);
    EXPECT_EQ(s["track"], i + 3);
    EXPECT_DOUBLE_EQ(s["length_seconds"].get<double>(), l.lengthSeconds);
    EXPECT_DOUBLE_EQ(s["fade_seconds"].get<double>(), l.fadeSeconds);
    EXPECT_EQ(s["length_source"], lengthSourceName(l.lengthSource));
  }
  EXPECT_EQ(j["songs"][0]["name"], "03 Robo.spc");
  EXPECT_EQ(j["songs"][0]["game"], "Chrono Trigger");
  EXPECT_EQ(j["songs"][1]["length_source"], "id666 binary");
  ASSERT_EQ(j["problems"].size(), 1u);
  EXPECT_EQ(j["problems"][0]["name"], "link.spc");
  EXPECT_NE(run.err.find("link.spc: a symbolic link"), std::string::npos) << run.err;

  // Nothing to list: a failure, said on standard error, and still one JSON object.
  fs::create_directories(dir / "empty");
  const auto none = testing::runCli({"list", "--json", (dir / "empty").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(nlohmann::json::parse(none.out)["songs"].empty());
  EXPECT_NE(none.err.find("no SPC files"), std::string::npos);
}
#endif

// With standard input not a terminal, play needs no keys: it plays every song for its time and
// ends by itself. SDL's dummy driver pulls the sound.
TEST(PlayCommand, PlaysAFolderThroughWithoutATerminal) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  fs::copy_file(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc", dir / "1.spc");
  fs::copy_file(testing::corpusDir() / "chipplayer__kdl3_mission_completed_xid6.spc", dir / "2.spc");
  const auto run = testing::runCli({"play", "--seconds", "0.3", dir.path().string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(run.timedOut);
  EXPECT_NE(run.out.find("Playing 1/2: Robo's Theme - Chrono Trigger"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Playing 2/2: Mission Completed"), std::string::npos) << run.out;
  // No status line off a terminal.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  const auto nothing = testing::runCli({"play", (dir / "absent").string()});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find("not found"), std::string::npos);
}

}  // namespace
}  // namespace kantelo::player
