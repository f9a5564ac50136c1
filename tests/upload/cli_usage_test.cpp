// kantelo-cli's usage errors and help in plain words: a value an option does not take is named
// with what it takes, never in the option library's own notation; both commands that take volume
// overrides take the main window's slider ranges; a song's times read as in the playlist window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spc/song_length.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

// What the option library prints of its own validators and maps.
bool showsInternals(const std::string& text) {
  for (const char* mark : {"->", "FAILED", "{", "Value ", "[0 - "})
    if (text.find(mark) != std::string::npos) return true;
  return false;
}

TEST(CliUsage, RefusedValuesAreNamedInPlainWords) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"load", "--echo-clear", "maybe", "x.spc"}, "--echo-clear: \"maybe\" is not one of auto, yes, no"},
      {{"render", "--echo-clear", "1", "-o", "x.wav", "x.spc"}, "\"1\" is not one of"},
      {{"render", "--seconds", "abc", "-o", "x.wav", "x.spc"},
       "--seconds: \"abc\" is not a number of seconds"},
      {{"play", "--seconds", "abc", "x.spc"}, "--seconds: \"abc\" is not a number of seconds"},
      {{"render", "--seconds", "3601", "-o", "x.wav", "x.spc"}, "3601 is outside 0 to 3600 seconds"},
      {{"load", "--volumes", "200,200,200,200", "x.spc"}, "expected L,R,EL,ER, each -1 or 0-127 (EL 0-128)"},
      {{"info", "--volumes", "200,200,200,200", "x.spc"}, "expected L,R,EL,ER, each -1 or 0-127 (EL 0-128)"},
      {{"load", "--volumes", "0,0,129,0", "x.spc"}, "expected L,R,EL,ER"},
      {{"load", "--volumes", "0,128,0,0", "x.spc"}, "expected L,R,EL,ER"},
      {{"load", "--volumes", "-2,0,0,0", "x.spc"}, "expected L,R,EL,ER"},
      {{"load", "--volumes", "1,2,3", "x.spc"}, "expected L,R,EL,ER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto r = testing::runCli(c.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(showsInternals(r.err)) << r.err;
  }
}

TEST(CliUsage, HelpShowsTheChoicesNotTheirNumbers) {
  for (const char* sub : {"info", "load", "render", "list", "play", "length", "tag"}) {
    SCOPED_TRACE(sub);
    const auto r = testing::runCli({sub, "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(showsInternals(r.out)) << r.out;
  }
  const auto load = testing::runCli({"load", "--help"});
  EXPECT_NE(load.out.find("--echo-clear auto|yes|no"), std::string::npos) << load.out;
  EXPECT_NE(load.out.find("--volumes L,R,EL,ER"), std::string::npos) << load.out;
}

// The top of each slider's range is taken by load as by info.
TEST(CliUsage, LoadAndInfoTakeTheSlidersRanges) {
  KANTELO_REQUIRE_SHARED("corpus");
  const std::string song = (testing::corpusDir() / "peterlemon__twinkle.spc").string();
  for (const char* sub : {"info", "load"}) {
    SCOPED_TRACE(sub);
    const auto r = testing::runCli({sub, "--json", "--volumes", "127,-1,128,127", song});
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// A tagged fade keeps its tenths, as the playlist window shows it.
TEST(CliUsage, ListShowsTheTimesAsThePlaylistWindow) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto song = testing::corpusDir() / "chipplayer__kdl3_mission_completed_xid6.spc";
  const SongLength length = ReadSongLength(song);
  ASSERT_TRUE(length.known());
  const auto r = testing::runCli({"list", song.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(timesText(length.lengthSeconds, length.fadeSeconds), "0:21 + 10.8 s");
  EXPECT_NE(r.out.find("  0:21 + 10.8 s fade  "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kantelo
