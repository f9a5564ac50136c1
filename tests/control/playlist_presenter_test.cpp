// The playlist window's rules, once for every toolkit: a recording view stands in for the window,
// small SPC files written at test time stand in for a folder of songs, and a fake clock runs them.

#include "control/playlist_presenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "base/text_format.h"
#include "emu/state.h"
#include "player/seek.h"
#include "player/snapshot_file.h"
#include "player/song_loop.h"
#include "spc/echo_clear.h"
#include "spc/song_length.h"
#include "spc/spc_layout.h"
#include "support/ignored_controls.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

namespace fs = std::filesystem;
namespace pw = playlist_window;

class RecordingView final : public testing::IgnoredControls<PlaylistWindowView> {
 public:
  void setText(std::string_view c, const std::string& t) override { texts[std::string(c)] = t; }
  // An edit box holds what it was given until a test types over it in texts.
  std::string text(std::string_view c) const override {
    const auto it = texts.find(std::string(c));
    return it == texts.end() ? std::string() : it->second;
  }
  void setToolTip(std::string_view c, const std::string& t) override { tips[std::string(c)] = t; }
  void setEnabled(std::string_view c, bool e) override { enabled[std::string(c)] = e; }
  // A window may report what it is given as a change, as Qt's do: echo passes it on.
  void setValue(std::string_view c, int v) override {
    values[std::string(c)] = v;
    if (echo) echo(c, v);
  }
  int value(std::string_view c) const override { return values.at(std::string(c)); }
  void setRange(std::string_view c, int, int maximum) override {
    maxima[std::string(c)] = maximum;
    if (echo && values[std::string(c)] > maximum) echo(c, maximum);
  }
  void setItems(std::string_view c, const std::vector<std::string>& i) override { items[std::string(c)] = i; }
  void setRows(const std::vector<PlaylistRowTexts>& r) override { rows = r; }
  void setPlayingRow(std::optional<std::size_t> row) override { playing = row; }
  void setColumnWidths(const std::array<int, pw::kColumns>& w) override { widths = w; }
  void setCell(std::size_t row, std::size_t column, const std::string& t) override {
    rows.at(row).cells.at(column) = t;
  }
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
  std::map<std::string, int> values, maxima;
  std::map<std::string, std::vector<std::string>> items;
  std::function<void(std::string_view, int)> echo;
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

// A corpus song copied into a list's folder, writable: a read-only copy could not be removed by the
// next run's tempDir on Windows.
void copySong(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to);
  fs::permissions(to, fs::perms::owner_write, fs::perm_options::add);
}

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Load {
  std::string name;
  double length, fade;
  std::shared_ptr<const Bytes> bytes;  // none: loaded from its file
};

struct Playlist : ::testing::Test {
  // Ticks, as the window's timer does, until done() or a minute has gone (the searches and seeks
  // run on threads of their own, slower under the sanitizers).
  template <class Done>
  void tickUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      presenter.tick();
    }
    ASSERT_TRUE(done());
  }
  std::string time() { return view.texts[std::string(pw::kTime)]; }

  FakeClock clock{100.0, 0.0};
  RecordingView view;
  std::vector<Load> loads;
  std::vector<std::pair<double, double>> fades;
  std::function<void()> duringLoad;
  int voicesOpened = 0;
  PlaylistPresenter presenter{
      clock, view,
      [this](const player::PlaylistEntry& e, double length, double fade) {
        loads.push_back({e.name, length, fade, e.bytes});
        if (duringLoad) duringLoad();
      },
      [this] { ++voicesOpened; },
      PlaylistHooks{[this](double length, double fade) { fades.emplace_back(length, fade); },
                    [] { return EchoClear::Auto; }}};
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
  presenter.clicked(pw::kOpenFolder);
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

  presenter.clicked(pw::kNext);
  EXPECT_EQ(loads.back().name, "03 third.spc");
  EXPECT_FALSE(view.enabled[std::string(pw::kNext)]);
  presenter.clicked(pw::kPrevious);
  EXPECT_EQ(loads.back().name, "02 second.spc");
  presenter.clicked(pw::kNext);
  // After the last song's time nothing plays, and Next starts again from the top.
  clock.advance(8.0);
  presenter.tick();
  EXPECT_EQ(loads.size(), 5u);
  EXPECT_FALSE(view.playing);
  EXPECT_TRUE(view.enabled[std::string(pw::kNext)]);
  EXPECT_EQ(view.texts[std::string(pw::kTime)], "");

  presenter.clicked(pw::kVoices);
  EXPECT_EQ(voicesOpened, 1);
  presenter.clicked("playlistNoSuchButton");
  EXPECT_EQ(loads.size(), 5u);
  // Cancelling the dialog keeps the list.
  view.chosen.reset();
  presenter.clicked(pw::kOpenFile);
  EXPECT_EQ(view.askedForFolder, false);
  EXPECT_EQ(view.rows.size(), 3u);
}

// A song without a tagged length is run ahead, off the window's thread, to find its loop: one
// about to play before its search has ended plays by the default and is put right when it ends,
// and then plays intro, the loops chosen and the fade; its row shows that length marked as found.
TEST_F(Playlist, AnUntaggedSongIsPutRightWhenItsLengthIsFound) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("found");
  const fs::path untagged = testing::corpusDir() / "peterlemon__speech_synth.spc";
  // More untagged songs ahead of the last than are searched when the list opens.
  for (std::size_t i = 0; i <= pw::kSearchAhead + 1; ++i)
    copySong(untagged, dir / (std::to_string(i) + " untagged.spc"));
  writeSong(dir / "9 tagged.spc", "B", "G", "5", "0");
  presenter.open(dir);
  const std::size_t last = pw::kSearchAhead + 1;
  ASSERT_EQ(view.rows.size(), last + 2);
  EXPECT_EQ(view.rows[last].cells[pw::kLength], "-");
  EXPECT_EQ(view.items[std::string(pw::kLoops)],
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(view.values[std::string(pw::kLoops)], 1);

  presenter.rowActivated(last);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_DOUBLE_EQ(loads[0].length, 180.0);
  EXPECT_DOUBLE_EQ(loads[0].fade, 10.0);
  tickUntil([&] { return presenter.playlist()[last].detected.has_value(); });
  player::LoopSearchOptions options;
  options.echoClear = EchoClear::Auto;
  const player::DetectedLength found = player::findSongLength(presenter.playlist().bytesOf(last), options);
  ASSERT_EQ(found.kind, player::LengthKind::Loop);
  EXPECT_DOUBLE_EQ(presenter.playlist()[last].detected->loopSeconds, found.loopSeconds);

  // The time goes on from what was played; the loops chosen change it again, the row with it.
  clock.advance(1.0);
  struct Case {
    std::size_t choice;
    int loops;
  };
  for (const Case c : {Case{1, 2}, Case{0, 1}, Case{4, 5}}) {
    SCOPED_TRACE(c.loops);
    if (c.choice != 1) presenter.valueChanged(pw::kLoops, static_cast<int>(c.choice));
    const double length = found.introSeconds + c.loops * found.loopSeconds;
    ASSERT_FALSE(fades.empty());
    EXPECT_DOUBLE_EQ(fades.back().first, length - (c.choice == 1 ? 0.0 : 1.0));
    EXPECT_DOUBLE_EQ(fades.back().second, 10.0);
    EXPECT_DOUBLE_EQ(presenter.player().totalSeconds(), length + 10.0);
    EXPECT_EQ(view.rows[last].cells[pw::kLength], timesText(length, 10.0) + " (found)");
  }
  EXPECT_EQ(view.rows[last + 1].cells[pw::kLength], "0:05");
  EXPECT_FALSE(presenter.playlist()[last + 1].detected);
}

// What was being searched for an old list is never taken for the song at its place in a new one.
TEST_F(Playlist, ANewListDropsTheOldOnesSearches) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path before = tempDir("before"), after = tempDir("after");
  copySong(testing::corpusDir() / "libsfx__xmen_v020_notag.spc", before / "0.spc");
  copySong(testing::corpusDir() / "snestracker__derp_pc1000.spc", after / "0.spc");
  presenter.open(before);
  // Its search (half a second) is under way when the new list comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  presenter.open(after);
  tickUntil([&] { return presenter.playlist()[0].detected.has_value(); });
  player::LoopSearchOptions options;
  options.echoClear = EchoClear::Auto;
  const player::DetectedLength found = player::findSongLength(presenter.playlist().bytesOf(0), options);
  EXPECT_DOUBLE_EQ(presenter.playlist()[0].detected->loopSeconds, found.loopSeconds);
  EXPECT_DOUBLE_EQ(presenter.playlist()[0].detected->introSeconds, found.introSeconds);
}

// The position follows the time; dragged, the time shows where it points; let go, the song's
// state there goes in through the load, and the time, the fade and the move to the next song go on
// from it. Within the fade, what is left of it fades from there.
TEST_F(Playlist, ASeekLoadsTheStateThereAndTheTimeGoesOnFromIt) {
  const fs::path dir = tempDir("seek");
  writeSong(dir / "a.spc", "A", "G", "21", "10800");
  writeSong(dir / "b.spc", "B", "G", "5", "0");
  // The values the presenter shows come back as changes: none of them is a seek.
  view.echo = [this](std::string_view c, int v) { presenter.valueChanged(c, v); };
  presenter.open(dir);
  EXPECT_FALSE(view.enabled[std::string(pw::kPosition)]);
  presenter.rowActivated(0);
  EXPECT_TRUE(view.enabled[std::string(pw::kPosition)]);
  clock.advance(3.0);
  presenter.tick();
  const auto position = [&] {
    return std::pair(view.maxima[std::string(pw::kPosition)], view.values[std::string(pw::kPosition)]);
  };
  EXPECT_EQ(position(), std::pair(32, 3));
  EXPECT_EQ(time(), "0:03 / 0:32");

  presenter.positionDragged(12);
  presenter.tick();
  EXPECT_EQ(time(), "Seek to 0:12 / 0:32");
  EXPECT_EQ(position(), std::pair(32, 3)) << "moved under the user's drag";

  struct Case {
    int to;
    double length, fade;
  };
  for (const Case c : {Case{12, 9.0, 10.8}, Case{0, 21.0, 10.8}, Case{25, 0.0, 6.8}, Case{31, 0.0, 0.8}}) {
    SCOPED_TRACE(c.to);
    const std::size_t before = loads.size();
    presenter.valueChanged(pw::kPosition, c.to);
    EXPECT_EQ(time(), "Seeking to " + timesText(c.to, 0) + " / 0:32");
    tickUntil([&] { return loads.size() > before; });
    EXPECT_EQ(loads.back().name, "a.spc");
    ASSERT_TRUE(loads.back().bytes);
    EXPECT_DOUBLE_EQ(loads.back().length, c.length);
    EXPECT_NEAR(loads.back().fade, c.fade, 1e-9);
    EXPECT_EQ(presenter.player().current(), std::optional<std::size_t>(0));
    EXPECT_EQ(time(), timesText(c.to, 0) + " / 0:32");
  }
  // 31 s played of 31.8: the next song follows when the rest is over.
  clock.advance(0.7);
  presenter.tick();
  EXPECT_EQ(presenter.player().current(), std::optional<std::size_t>(0));
  clock.advance(0.2);
  presenter.tick();
  EXPECT_EQ(presenter.player().current(), std::optional<std::size_t>(1));
  EXPECT_EQ(loads.back().name, "b.spc");
}

// What a seek loads is the machine's state at that time of a straight run from the file's state,
// with the echo region cleared as the main window's choice says, and the song's tags.
TEST_F(Playlist, ASeekLoadsTheExactStateThere) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("exact");
  const fs::path song = dir / "robo.spc";
  copySong(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc", song);
  presenter.open(dir);
  presenter.rowActivated(0);
  for (const int to : {50, 7}) {
    SCOPED_TRACE(to);
    const std::size_t before = loads.size();
    presenter.valueChanged(pw::kPosition, to);
    tickUntil([&] { return loads.size() > before; });
    const Bytes file = readFile(song);
    player::SeekableSong straight(file, EchoClear::Auto);
    straight.seek(static_cast<std::size_t>(to) * 32000);
    const Bytes expected =
        player::withTagsOf(player::snapshotFile(emu::captureState(straight.machine())), file);
    ASSERT_TRUE(loads.back().bytes);
    EXPECT_TRUE(*loads.back().bytes == expected);
  }
}

// A load yields to the window's events: a tick, Next or a row chosen meanwhile starts no load
// inside it.
TEST_F(Playlist, NothingLoadsInsideALoad) {
  const fs::path dir = tempDir("nested");
  writeSong(dir / "a.spc", "A", "G", "1", "0");
  writeSong(dir / "b.spc", "B", "G", "1", "0");
  presenter.open(dir);
  duringLoad = [this] {
    clock.advance(5.0);
    presenter.tick();
    presenter.clicked(pw::kNext);
    presenter.clicked(pw::kPrevious);
    presenter.rowActivated(1);
    presenter.clicked(pw::kOpenFolder);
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

namespace kantelo {
namespace {

// A plain (ustar) tar of files, as a set of songs is shipped.
void writeTar(const fs::path& tar, const std::vector<fs::path>& files) {
  std::vector<char> out;
  for (const fs::path& f : files) {
    const Bytes data = readFile(f);
    std::array<char, 512> h{};
    const auto put = [&](std::size_t at, const std::string& text) {
      std::copy(text.begin(), text.end(), &h[at]);
    };
    char size[12];
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(data.size()));
    put(0, f.filename().string());
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, size);
    put(136, "00000000000");
    put(148, "        ");
    h[156] = '0';
    put(257, "ustar");
    put(263, "00");
    unsigned sum = 0;
    for (const char c : h) sum += static_cast<unsigned char>(c);
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%06o", sum);
    put(148, checksum);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 511) / 512 * 512, 0);
  }
  out.resize(out.size() + 1024, 0);
  std::ofstream(tar, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

std::string box(pw::TagBox b) {
  return std::string(pw::kTagBoxNames[b]);
}

// The fixed fields the edits below may touch: title, game, artist and the seconds.
struct Field {
  std::size_t at, size;
};
constexpr Field kTitleField{0x2E, 32}, kSecondsField{0xA9, 3}, kArtistField{0xB1, 32};

std::string fieldText(const Bytes& file, Field f) {
  std::string text(reinterpret_cast<const char*>(&file[f.at]), f.size);
  return text.substr(0, text.find('\0'));
}

struct SaveTags : Playlist {
  void SetUp() override {
    dir = tempDir("tags_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    writeSong(dir / "01 first.spc", "First", "Game One", "21", "10800");
    writeSong(dir / "02 second.spc", "", "Game Two", "5", "0");
    before = readFile(first());
    presenter.open(dir);
  }
  fs::path first() const { return dir / "01 first.spc"; }
  std::string status() { return view.texts[std::string(pw::kStatus)]; }
  std::array<std::string, pw::kTagBoxes> boxes() {
    return {view.texts[box(pw::kTitleBox)], view.texts[box(pw::kGameBox)], view.texts[box(pw::kArtistBox)],
            view.texts[box(pw::kLengthBox)]};
  }
  fs::path dir;
  Bytes before;
};

// The chosen row's tags are in the boxes; saved, only the edited fields change in the file, our reader
// and the raw bytes agree, and the row shows the new tags.
TEST_F(SaveTags, WritesOnlyTheEditedFieldsAndTheRowShowsThem) {
  using Tags = std::array<std::string, pw::kTagBoxes>;
  EXPECT_EQ(boxes(), (Tags{"First", "Game One", "Composer", "0:21"}));
  EXPECT_TRUE(view.enabled[std::string(pw::kSaveTags)]);
  EXPECT_EQ(view.tips[std::string(pw::kSaveTags)], pw::kSaveTagsTip);
  presenter.rowChosen(1);
  EXPECT_EQ(boxes(), (Tags{"", "Game Two", "Composer", "0:05"}));
  presenter.rowActivated(0);  // the playing row is chosen
  EXPECT_EQ(boxes()[pw::kTitleBox], "First");

  view.texts[box(pw::kTitleBox)] = "Premi\u00e8re";
  view.texts[box(pw::kArtistBox)] = "Someone Else";
  view.texts[box(pw::kLengthBox)] = " 1:05 ";
  presenter.clicked(pw::kSaveTags);
  EXPECT_EQ(status(), "Tags saved to 01 first.spc");
  const Bytes after = readFile(first());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const auto in = [i](Field f) { return i >= f.at && i < f.at + f.size; };
    if (!in(kTitleField) && !in(kSecondsField) && !in(kArtistField)) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(fieldText(after, kTitleField), "Premi\xe8re");  // Windows-1252
  EXPECT_EQ(fieldText(after, kArtistField), "Someone Else");
  EXPECT_EQ(std::stoi(fieldText(after, kSecondsField)), 65);
  EXPECT_DOUBLE_EQ(ReadSongLength(after).lengthSeconds, 65.0);
  EXPECT_EQ(view.rows[0].cells, (std::array<std::string, pw::kColumns>{"1", "Game One", "Premi\u00e8re",
                                                                       "Someone Else", "1:05 + 10.8 s"}));
  EXPECT_EQ(boxes(), (Tags{"Premi\u00e8re", "Game One", "Someone Else", "1:05"}));
  // The playing song's time follows its new length.
  EXPECT_DOUBLE_EQ(presenter.player().lengthSeconds(), 65.0);
  EXPECT_FALSE(fs::exists(dir / "01 first.spc.part"));
}

TEST_F(SaveTags, LengthsAreMinutesAndSecondsOrSeconds) {
  const std::pair<const char*, int> kCases[] = {{"0:07", 7}, {"65", 65}, {"16:39", 999}, {" 3 ", 3}};
  for (const auto& [typed, seconds] : kCases) {
    view.texts[box(pw::kLengthBox)] = typed;
    presenter.clicked(pw::kSaveTags);
    EXPECT_DOUBLE_EQ(ReadSongLength(readFile(first())).lengthSeconds, seconds) << typed;
  }
}

// What cannot be written says why in the status line and leaves the file as it was.
TEST_F(SaveTags, WhatCannotBeWrittenIsSaidAndNothingIsWritten) {
  const struct {
    pw::TagBox box;
    const char* typed;
    std::string status;
  } kCases[] = {
      {pw::kLengthBox, "abc",
       "Length \"abc\" is not m:ss or seconds up to 999; nothing written to 01 first.spc"},
      {pw::kLengthBox, "1:60", "Length \"1:60\" is not m:ss or seconds"},
      {pw::kLengthBox, "1:5", "Length \"1:5\" is not m:ss or seconds"},
      {pw::kLengthBox, "1000", "Length \"1000\" is not m:ss or seconds"},
      {pw::kLengthBox, "16:40", "Length \"16:40\" is not m:ss or seconds"},
      {pw::kLengthBox, "-5", "Length \"-5\" is not m:ss or seconds"},
      {pw::kLengthBox, "", "Length \"\" is not m:ss or seconds"},
      // Windows-1252 has no kana.
      {pw::kTitleBox, "\u30bf\u30a4\u30c8\u30eb", "Tags not saved to 01 first.spc: "},
      {pw::kGameBox, "Game One", "No tag changed; nothing written to 01 first.spc"},
  };
  for (const auto& c : kCases) {
    presenter.rowChosen(1);
    presenter.rowChosen(0);  // the boxes given the file's tags again
    view.texts[box(c.box)] = c.typed;
    presenter.clicked(pw::kSaveTags);
    EXPECT_EQ(status().substr(0, c.status.size()), c.status) << c.typed;
    EXPECT_EQ(readFile(first()), before) << c.typed;
  }
  // A file gone since it was listed is named, with the reader's reason, and nothing is made.
  fs::remove(first());
  view.texts[box(pw::kTitleBox)] = "New";
  presenter.clicked(pw::kSaveTags);
  EXPECT_EQ(status().rfind("Tags not saved to 01 first.spc: ", 0), 0u) << status();
  EXPECT_GT(status().size(), std::string("Tags not saved to 01 first.spc: ").size());
  EXPECT_FALSE(fs::exists(first()));
  EXPECT_FALSE(fs::exists(dir / "01 first.spc.part"));
}

// Nothing chosen, or a song inside an archive: the boxes and Save tags are disabled, and say why.
TEST_F(SaveTags, OnlyASongWithAFileOfItsOwnCanBeSaved) {
  presenter.rowChosen(std::nullopt);
  EXPECT_FALSE(view.enabled[std::string(pw::kSaveTags)]);
  EXPECT_FALSE(view.enabled[box(pw::kTitleBox)]);
  EXPECT_EQ(view.tips[std::string(pw::kSaveTags)], pw::kNoSongTip);

  const fs::path tar = dir / "set.tar";
  writeTar(tar, {first(), dir / "02 second.spc"});
  presenter.open(tar);
  ASSERT_EQ(view.rows.size(), 2u) << status();
  EXPECT_EQ(view.texts[box(pw::kTitleBox)], "First");
  for (const pw::TagBox b : {pw::kTitleBox, pw::kGameBox, pw::kArtistBox, pw::kLengthBox}) {
    EXPECT_FALSE(view.enabled[box(b)]);
    EXPECT_EQ(view.tips[box(b)], pw::kInArchiveTip);
  }
  EXPECT_FALSE(view.enabled[std::string(pw::kSaveTags)]);
  const std::string listed = status();
  view.texts[box(pw::kTitleBox)] = "New";
  presenter.clicked(pw::kSaveTags);
  EXPECT_EQ(status(), listed);
}

}  // namespace
}  // namespace kantelo
