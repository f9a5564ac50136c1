// kantelo-cli length and tag end to end: the detected length as JSON, written into a copy and in
// place, and plain edits.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "player/song_loop.h"
#include "player/wav_export.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "spc/tag_reader.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> wholeFile(const fs::path& path) {
  // The buffer takes the size of the whole file first, since readAt is given no length of its own.
  const SpcFile f(path);
  std::vector<std::uint8_t> b(static_cast<std::size_t>(f.size()));
  f.readAt(0, b);
  return b;
}

TEST(TagCommand, WritesTheDetectedLengthIntoACopyAndInPlace) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path song = dir / "song.spc";
  fs::copy_file(testing::corpusDir() / "legacyspc__dkc2_roller_coaster.spc", song);
  // The checks below expect jingle.spc as songs[0] and song.spc as songs[1], in the order of their
  // names and not of the copying.
  fs::copy_file(testing::corpusDir() / "snesspcjs__secret_of_mana_binary.spc", dir / "jingle.spc");

  const auto length = testing::runCli({"length", "--json", dir.path().string()});
  ASSERT_EQ(length.status, 0) << length.err;
  const nlohmann::json j = nlohmann::json::parse(length.out);
  ASSERT_EQ(j["songs"].size(), 2u);
  EXPECT_EQ(j["songs"][0]["name"], "jingle.spc");
  EXPECT_EQ(j["songs"][0]["detected"]["kind"], "end");
  const nlohmann::json& loop = j["songs"][1]["detected"];
  EXPECT_EQ(loop["kind"], "loop");
  EXPECT_EQ(j["songs"][1]["tags"], "untagged");
  // The same search run in-process is the reference for the JSON here and for the tags written
  // below.
  const DetectedLength d = findSongLength(readSongBytes(song));
  EXPECT_NEAR(loop["intro_seconds"].get<double>(), d.introSeconds, 0.001);
  EXPECT_NEAR(loop["loop_seconds"].get<double>(), d.loopSeconds, 0.001);

  const auto copy =
      testing::runCli({"tag", "--lengths", "--loops", "3", song.string(), "-o", (dir / "out.spc").string()});
  ASSERT_EQ(copy.status, 0) << copy.err;
  const SongLength tagged = ReadSongLength(dir / "out.spc");
  EXPECT_EQ(tagged.lengthSource, LengthSource::Xid6);
  // xid6 counts time in ticks of 1/64000 s, about 0.000016 s, so the tolerance of 0.0001 s leaves
  // room for rounding by a few ticks.
  EXPECT_NEAR(tagged.lengthSeconds, d.playSeconds(3), 1e-4);
  // The command line names no fade, so these 10 s are what the command writes by default.
  EXPECT_DOUBLE_EQ(tagged.fadeSeconds, 10.0);
  // The snapshot is untouched, and the song now agrees with its tags.
  const auto before = wholeFile(song), after = wholeFile(dir / "out.spc");
  // The comparison skips the 0x100 header bytes, where the ID666 text lives, and stops at the
  // original's length, so an xid6 chunk appended to the copy does not count as a change.
  EXPECT_TRUE(std::equal(before.begin() + 0x100, before.end(), after.begin() + 0x100));
  EXPECT_EQ(compareWithTags(d, tagged), TagAgreement::Agrees);

  const auto inPlace =
      testing::runCli({"tag", "--in-place", "--title", "Roller", "--length", "95", song.string()});
  ASSERT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(GetTag(SpcFile(song), 1), "Roller");
  EXPECT_DOUBLE_EQ(ReadSongLength(song).lengthSeconds, 95.0);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  // The three are jingle.spc, song.spc and out.spc; a working file left by the in-place edit would
  // make a fourth.
  EXPECT_EQ(left.size(), 3u) << "nothing left beside the file";

  // A refused edit leaves the file as it was.
  const auto refused = testing::runCli({"tag", "--in-place", "--title", "日本", song.string()});
  EXPECT_EQ(refused.status, 1);
  // The title is still the one the earlier in-place edit wrote.
  EXPECT_EQ(GetTag(SpcFile(song), 1), "Roller");
  // A command line that names no target exits with 2, apart from the 1 of an edit that is refused.
  EXPECT_EQ(testing::runCli({"tag", "--title", "x", song.string()}).status, 2) << "neither -o nor --in-place";
}

}  // namespace
}  // namespace kantelo::player
