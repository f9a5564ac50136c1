// The playlist window's rules, once for every toolkit: a recording view stands in for the window,
// small SPC files written at test time stand in for a folder of songs, and a fake clock runs them.

#include "control/playlist_presenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/text_format.h"
#include "player/song_loop.h"
#include "spc/spc_layout.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

namespace fs = std::filesystem;
namespace pw = playlist_window;

class RecordingView final : public PlaylistWindowView {
 public:
  void setText(std::string_view c, const std::string& t) override { texts[std::string(c)] = t; }
  void setToolTip(std::string_view c, const std::string& t) override { tips[std::string(c)] = t; }
  void setEnabled(std::string_view c, bool e) override { enabled[std::string(c)] = e; }
  void setRows(const std::vector<PlaylistRowTexts>& r) override { rows = r; }
  void setPlayingRow(std::optional<std::size_t> row) override { playing = row; }
  void setColumnWidths(const std::array<int, pw::kColumns>& w) override { widths = w; }
  // Bold text here is 8 pixels a character at 96 dpi, with 6 of margins.
  int boldCellWidth(const std::string& text) const override {
    return static_cast<int>(8 * dpiScale * static_cast<double>(text.size())) + 6;
  }
  double scale() const override { return dpiScale; }
  std::optional<fs::path> choosePath(bool folder) override {
    askedForFolder = folder;
    return chosen;
  }

  std::map<std::string, std::string> texts, tips;
  std::map<std::string, bool> enabled;
  std::vector<PlaylistRowTexts> rows;
  std::optional<std::size_t> playing;
  std::array<int, pw::kColumns> widths{};
  double dpiScale = 1.0;
  std::optional<fs::path> chosen;
  std::optional<bool> askedForFolder;
};

// A song as a tagger writes it: the signature, text tags and the text form of seconds and fade.
void writeSong(const fs::path& path, const std::string& song, const std::string& game,
               const std::string& seconds, const std::string& fadeMs) {
  std::vector<char> bytes(0x10200, 0);
  const auto put = [&](std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), &bytes[at]);
  };
  put(0, spc_layout::kSignature);
  bytes[0x21] = bytes[0x22] = 26;
  bytes[0x23] = 26;  // the tag is there
  put(0x2E, song);
  put(0x4E, game);
  put(0xA9, seconds);
  put(0xAC, fadeMs);
  put(0xB1, "Composer");
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path tempDir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kantelo_playlist_presenter_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Load {
  std::string name;
  double length, fade;
};

struct Playlist : ::testing::Test {
  FakeClock clock{100.0, 0.0};
  RecordingView view;
  std::vector<Load> loads;
  std::function<void()> duringLoad;
  int voicesOpened = 0;
  PlaylistPresenter presenter{clock, view,
                              [this](const player::PlaylistEntry& e, double length, double fade) {
                                loads.push_back({e.name, length, fade});
                                if (duringLoad) duringLoad();
                              },
                              [this] { ++voicesOpened; }};
};

TEST(OpensAsPlaylist, FoldersAndArchivesButNotSongs) {
  const fs::path dir = tempDir("kinds");
  EXPECT_TRUE(opensAsPlaylist(dir));
  for (const char* name : {"set.rsn", "SET.RAR", "a.zip", "a.7z", "a.tar", "a.tar.gz", "a.tgz", "a.tar.xz"})
    EXPECT_TRUE(opensAsPlaylist(dir / name)) << name;
  for (const char* name : {"song.spc", "song.SP1", "notes.txt", "zip", ".rar", "a.gz"})
    EXPECT_FALSE(opensAsPlaylist(dir / name)) << name;
}

// A folder is listed with its rows, plays by Enter, moves on when the tagged time is up on the
// clock, and Previous and Next are offered only where they lead somewhere.
TEST_F(Playlist, AFolderPlaysThroughByTaggedLength) {
  const fs::path dir = tempDir("folder");
  writeSong(dir / "01 first.spc", "First", "Game One", "21", "10800");
  writeSong(dir / "02 second.spc", "", "Game One", "5", "0");
  writeSong(dir / "03 third.spc", "Third", "Game One", "7", "1000");
  std::ofstream(dir / "junk.spc") << "not a song";
  EXPECT_EQ(view.enabled[std::string(pw::kNext)], false);  // nothing to go to yet
  EXPECT_EQ(view.enabled[std::string(pw::kVoices)], true);

  view.chosen = dir;
  presenter.openClicked(true);
  EXPECT_EQ(view.askedForFolder, true);
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[0].cells,
            (std::array<std::string, pw::kColumns>{"1", "Game One", "First", "Composer", "0:21 + 10.8 s"}));
  // A song without a title shows its file's name; every row's tooltip is the file's name.
  EXPECT_EQ(view.rows[1].cells[pw::kSong], "02 second.spc");
  EXPECT_EQ(view.rows[1].cells[pw::kLength], "0:05");
  EXPECT_EQ(view.rows[2].songTip, "03 third.spc");
  EXPECT_EQ(view.texts[std::string(pw::kStatus)],
            dir.filename().string() +
                ": 3 songs; 1 not listed: junk.spc: not an SPC file (no SPC signature): skipped");
  EXPECT_EQ(presenter.statusText(), view.texts[std::string(pw::kStatus)]);
  EXPECT_FALSE(view.playing);
  EXPECT_FALSE(view.enabled[std::string(pw::kPrevious)]);
  EXPECT_TRUE(view.enabled[std::string(pw::kNext)]);
  EXPECT_EQ(view.texts[std::string(pw::kTime)], "");

  presenter.rowActivated(0);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, "01 first.spc");
  EXPECT_DOUBLE_EQ(loads[0].length, 21.0);
  EXPECT_DOUBLE_EQ(loads[0].fade, 10.8);
  EXPECT_EQ(view.playing, std::optional<std::size_t>(0));
  EXPECT_FALSE(view.enabled[std::string(pw::kPrevious)]);

  clock.advance(31.0);
  presenter.tick();
  EXPECT_EQ(view.texts[std::string(pw::kTime)], "0:31 / 0:32");
  EXPECT_EQ(loads.size(), 1u) << "moved on before the fade was over";
  clock.advance(1.0);
  presenter.tick();
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1].name, "02 second.spc");
  EXPECT_EQ(view.playing, std::optional<std::size_t>(1));
  EXPECT_TRUE(view.enabled[std::string(pw::kPrevious)]);
  EXPECT_EQ(view.texts[std::string(pw::kTime)], "0:00 / 0:05");

  presenter.nextClicked();
  EXPECT_EQ(loads.back().name, "03 third.spc");
  EXPECT_FALSE(view.enabled[std::string(pw::kNext)]);
  presenter.previousClicked();
  EXPECT_EQ(loads.back().name, "02 second.spc");
  presenter.nextClicked();
  // After the last song's time nothing plays, and Next starts again from the top.
  clock.advance(8.0);
  presenter.tick();
  EXPECT_EQ(loads.size(), 5u);
  EXPECT_FALSE(view.playing);
  EXPECT_TRUE(view.enabled[std::string(pw::kNext)]);
  EXPECT_EQ(view.texts[std::string(pw::kTime)], "");

  presenter.voicesClicked();
  EXPECT_EQ(voicesOpened, 1);
  // Cancelling the dialog keeps the list.
  view.chosen.reset();
  presenter.openClicked(false);
  EXPECT_EQ(view.askedForFolder, false);
  EXPECT_EQ(view.rows.size(), 3u);
}

// A load yields to the window's events: a tick, Next or a row chosen meanwhile starts no load
// inside it.
// A song without a tagged length is run ahead when it is about to play: it plays intro, two loops
// and the fade, and its row shows that length marked as found. A tagged song is not run.
TEST_F(Playlist, AnUntaggedSongPlaysItsFoundLoops) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("found");
  const fs::path untagged = testing::corpusDir() / "peterlemon__speech_synth.spc";
  fs::copy_file(untagged, dir / "a untagged.spc");
  writeSong(dir / "b tagged.spc", "B", "G", "5", "0");
  presenter.open(dir);
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_EQ(view.rows[0].cells[pw::kLength], "-");

  presenter.rowActivated(0);
  const player::DetectedLength found = player::findSongLength(presenter.playlist().bytesOf(0));
  ASSERT_EQ(found.kind, player::LengthKind::Loop);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_DOUBLE_EQ(loads[0].length, found.introSeconds + 2 * found.loopSeconds);
  EXPECT_DOUBLE_EQ(loads[0].fade, 10.0);
  EXPECT_EQ(view.rows[0].cells[pw::kLength], timesText(loads[0].length, loads[0].fade) + " (found)");
  EXPECT_EQ(view.playing, 0u);  // the rows shown again, the playing one stays chosen

  presenter.nextClicked();
  EXPECT_FALSE(presenter.playlist()[1].detected);
  EXPECT_EQ(view.rows[1].cells[pw::kLength], "0:05");
}

TEST_F(Playlist, NothingLoadsInsideALoad) {
  const fs::path dir = tempDir("nested");
  writeSong(dir / "a.spc", "A", "G", "1", "0");
  writeSong(dir / "b.spc", "B", "G", "1", "0");
  presenter.open(dir);
  duringLoad = [this] {
    clock.advance(5.0);
    presenter.tick();
    presenter.nextClicked();
    presenter.previousClicked();
    presenter.rowActivated(1);
    presenter.openClicked(true);
  };
  presenter.rowActivated(0);
  EXPECT_EQ(loads.size(), 1u);
  EXPECT_FALSE(view.askedForFolder);
  // The song's time starts when its load is over.
  duringLoad = nullptr;
  presenter.tick();
  EXPECT_EQ(loads.size(), 1u);
}

// What befell the folder or the file as a whole is said, but is no song left out.
TEST_F(Playlist, WholeListProblemsAreNotCountedAsSongsLeftOut) {
  const fs::path dir = tempDir("whole");
  fs::create_directories(dir / "empty");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "empty", "empty: 0 songs; no SPC files in the folder"},
      {dir / "gone.spc", "gone.spc: 0 songs; not found"},
  };
  for (const auto& [path, status] : cases) {
    presenter.open(path);
    EXPECT_EQ(presenter.statusText(), status);
    EXPECT_TRUE(view.rows.empty());
    EXPECT_FALSE(view.enabled[std::string(pw::kNext)]);
  }
  EXPECT_EQ(view.tips[std::string(pw::kStatus)], "gone.spc: not found");
}

// The playing row is bold: every column but the song's is as wide as its widest bold text, up to
// a bound that grows with the font.
TEST_F(Playlist, ColumnsFitTheBoldRowUpToABoundScaledByDpi) {
  const fs::path dir = tempDir("widths");
  const std::string longGame(spc_layout::kTagTextLength, 'G');  // as long as the tag holds
  writeSong(dir / "12 a.spc", "A", "Short", "75", "10800");
  writeSong(dir / "b.spc", "B", longGame, "1", "0");
  for (const double scale : {1.0, 1.5}) {
    view.dpiScale = scale;
    presenter.open(dir);
    const int bound = view.boldCellWidth(std::string(pw::kMaxColumnLetters, 'n'));
    EXPECT_EQ(view.widths[pw::kLength], view.boldCellWidth("1:15 + 10.8 s"));
    EXPECT_EQ(view.widths[pw::kTrack], view.boldCellWidth("Track"));
    EXPECT_EQ(view.widths[pw::kArtist], view.boldCellWidth("Composer"));
    EXPECT_LT(bound, view.boldCellWidth(longGame));
    EXPECT_EQ(view.widths[pw::kGame], bound) << scale;
    EXPECT_EQ(view.widths[pw::kSong], 0);
  }
}

}  // namespace
}  // namespace kantelo
