// The playlist window end to end: an archive made at test time from corpus files dropped on the
// main window, its songs loaded into the in-process virtual APU through the main window's load,
// and the next one loaded when the time is up on a fake clock.

#include "ui/playlist_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "control/playlist_layout.h"
#include "emu/state.h"
#include "form1_fixture.h"
#include "player/backends/virtual_apu_port.h"
#include "player/seek.h"
#include "player/snapshot_file.h"
#include "spc/song_length.h"
#include "support/shared_data.h"
#ifdef KANTELO_TEST_ARCHIVES
#include "player/archive_maker.h"
#endif

namespace kantelo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const char* const kSongs[] = {"libsfx__chrono_trigger_robo.spc",
                              "chipplayer__kdl3_mission_completed_xid6.spc", "snesapu__elix_nu_ferris.spc"};

Bytes readSong(const char* name) {
  std::ifstream in(corpusDir() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path tempDir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kantelo_playlist_window_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string label(QWidget& window, const char* name) {
  return window.findChild<QLabel*>(name)->text().toStdString();
}

// The window as its layout rows have it, the list and the status line taking what a larger window
// gains and the time and Voices... keeping to its right edge.
TEST(PlaylistLayout, EveryControlAsDesignedFollowingTheWindowsSize) {
  FakeClock clock;
  PlaylistWindow window(
      clock, [](const player::PlaylistEntry&, double, double) {}, [] {});
  window.show();
  EXPECT_EQ(window.objectName(), "playlistWindow");
  EXPECT_EQ(window.windowTitle(), kPlaylistTitle);
  const double scale = window.logicalDpiX() / 96.0;
  for (const QSize size : {window.size(), QSize(900, 600)}) {
    window.resize(size);
    for (const LayoutRow& row : kPlaylistLayout) {
      SCOPED_TRACE(row.name);
      auto* w = window.findChild<QWidget*>(row.name);
      ASSERT_NE(w, nullptr);
      const LayoutRect r = playlistPlace(row, size.width(), size.height(), scale);
      EXPECT_EQ(w->geometry(), QRect(r.x, r.y, r.width, r.height));
      if (auto* button = qobject_cast<QPushButton*>(w)) {
        EXPECT_EQ(button->text(), row.text);
      }
    }
  }
  EXPECT_EQ(window.findChild<QWidget*>("playlistSongs")->width(), 900 - 15);
  auto* songs = window.findChild<QTreeWidget*>("playlistSongs");
  QStringList titles;
  for (int c = 0; c < songs->columnCount(); ++c) titles << songs->headerItem()->text(c);
  EXPECT_EQ(titles.join('\t').toStdString(), layoutText(kPlaylistLayout, "playlistSongs"));
}

struct PlaylistOnTheVirtualApu : ::testing::Test {
  PlaylistOnTheVirtualApu() {
    window.setMessageDisplay(
        [this](const std::string&, const std::string& text) { messages.push_back(text); });
    window.show();
  }
  PlaylistWindow& playlist() { return window.playlistWindow(); }
  QTreeWidget* songs() { return playlist().findChild<QTreeWidget*>("playlistSongs"); }

  player::VirtualApuPort port;
  FakeClock clock{0.0, 1e-6};
  Form1 window{port, clock};
  std::vector<std::string> messages;
};

#ifdef KANTELO_TEST_ARCHIVES
TEST_F(PlaylistOnTheVirtualApu, AnArchiveDroppedPlaysThroughOnTheFakeClock) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path archive = tempDir("archive") / "set.zip";
  std::vector<MadeEntry> entries = {{"Set/", {}, MadeEntry::Folder}};
  for (int i = 0; i < 3; ++i)
    entries.push_back({"Set/0" + std::to_string(i + 1) + " " + kSongs[i], readSong(kSongs[i])});
  entries.push_back({"Set/link.spc", {}, MadeEntry::Symlink, "01 x.spc"});
  makeArchive(archive, kWritableFormats[0], entries);

  dropFiles(window, {archive.string()});
  ASSERT_TRUE(playlist().isVisible());
  ASSERT_EQ(songs()->topLevelItemCount(), 3);
  EXPECT_TRUE(window.state().strPrevSPCFile.empty()) << "the drop loaded something";
  // The link is said in the status line; the songs are listed with their tags and lengths.
  const QString status = playlist().statusText();
  EXPECT_TRUE(status.startsWith("set.zip: 3 songs; 1 not listed: Set/link.spc: ")) << qPrintable(status);
  const player::Playlist& list = playlist().playlist();
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* item = songs()->topLevelItem(i);
    EXPECT_EQ(item->text(1).toStdString(), list[i].game);
    EXPECT_EQ(item->text(3).toStdString(), list[i].artist);
  }
  EXPECT_EQ(songs()->headerItem()->text(4), "Length");

  // Enter on the second song: it goes into the APU through the main window's load.
  songs()->setFocus();
  songs()->setCurrentItem(songs()->topLevelItem(1));
  QTest::keyClick(songs(), Qt::Key_Return);
  EXPECT_EQ(messages, std::vector<std::string>{});
  ASSERT_EQ(playlist().player().current(), std::optional<std::size_t>(1));
  EXPECT_EQ(label(window, "lblSong"), "  " + list[1].song + "  ");
  const Bytes second = readSong(kSongs[1]);
  ASSERT_TRUE(window.commands().lastSong());
  EXPECT_EQ(*window.commands().lastSong()->bytes, second);
  EXPECT_EQ(port.apu().dspRegisters()[0x5D], second[0x10100 + 0x5D]);  // its sample directory
  EXPECT_EQ(port.apu().dspRegisters()[0x6D], second[0x10100 + 0x6D]);  // its echo buffer

  // Just before its time is up it plays on; after, the third is loaded.
  const auto [length, fade] = playlist().player().timesOf(1);
  clock.advance(length + fade - 0.5);
  playlist().tick();
  EXPECT_EQ(playlist().player().current(), std::optional<std::size_t>(1));
  clock.advance(1.0);
  playlist().tick();
  ASSERT_EQ(playlist().player().current(), std::optional<std::size_t>(2));
  EXPECT_EQ(label(window, "lblSong"), "  " + list[2].song + "  ");
  EXPECT_EQ(port.apu().dspRegisters()[0x5D], readSong(kSongs[2])[0x10100 + 0x5D]);
  EXPECT_FALSE(playlist().findChild<QPushButton*>("playlistNext")->isEnabled());

  // Previous goes back, by a double click the first.
  playlist().findChild<QPushButton*>("playlistPrevious")->click();
  EXPECT_EQ(playlist().player().current(), std::optional<std::size_t>(1));
  const QRect first = songs()->visualItemRect(songs()->topLevelItem(0));
  // A user's double click begins as a click on the same row.
  QTest::mouseClick(songs()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  QTest::mouseDClick(songs()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
  EXPECT_EQ(playlist().player().current(), std::optional<std::size_t>(0));
  EXPECT_EQ(label(window, "lblSong"), "  " + list[0].song + "  ");
  EXPECT_EQ(messages, std::vector<std::string>{});
}
#endif

// A folder dropped opens as a playlist too; its songs load by their paths, so Load Previous loads
// the last of them again. A song dropped still loads at once, with no playlist.
TEST_F(PlaylistOnTheVirtualApu, AFolderOpensAndItsSongsLoadAsFiles) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("folder");
  fs::copy_file(corpusDir() / kSongs[0], dir / "a.spc");
  fs::copy_file(corpusDir() / kSongs[2], dir / "b.spc");

  dropFiles(window, {(dir / "a.spc").string()});
  EXPECT_EQ(window.state().strPrevSPCFile, (dir / "a.spc").string());
  EXPECT_FALSE(window.playlistWindow().isVisible());

  dropFiles(window, {dir.string()});
  ASSERT_TRUE(playlist().isVisible());
  EXPECT_EQ(songs()->topLevelItemCount(), 2);
  EXPECT_EQ(playlist().statusText().toStdString(), dir.filename().string() + ": 2 songs");
  playlist().next();
  EXPECT_EQ(window.state().strPrevSPCFile, (dir / "a.spc").string());
  playlist().next();
  EXPECT_EQ(window.state().strPrevSPCFile, (dir / "b.spc").string());
  EXPECT_EQ(messages, std::vector<std::string>{});
}

// The row chosen in the list puts its tags in the boxes; edited there and saved, they are in the
// song's file and in its row.
TEST_F(PlaylistOnTheVirtualApu, TheChosenRowsTagsAreEditedAndSaved) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("tags");
  for (const char* song : {kSongs[0], kSongs[1]}) {
    fs::copy_file(corpusDir() / song, dir / song);
    fs::permissions(dir / song, fs::perms::owner_write, fs::perm_options::add);
  }
  dropFiles(window, {dir.string()});
  const auto box = [this](playlist_window::TagBox b) {
    return playlist().findChild<QLineEdit*>(QString::fromUtf8(playlist_window::kTagBoxNames[b].data()));
  };
  auto* save = playlist().findChild<QPushButton*>("playlistSaveTags");
  songs()->setCurrentItem(songs()->topLevelItem(1));
  EXPECT_EQ(box(playlist_window::kGameBox)->text().toStdString(), playlist().playlist()[1].game);
  ASSERT_TRUE(save->isEnabled());
  box(playlist_window::kTitleBox)->setText(QString::fromUtf8("Mission \u00e9\u00e9"));
  box(playlist_window::kLengthBox)->setText("1:23");
  save->click();
  const std::string name = playlist().playlist()[1].name;
  EXPECT_EQ(playlist().statusText().toStdString(), "Tags saved to " + name);
  EXPECT_EQ(songs()->topLevelItem(1)->text(playlist_window::kSong).toStdString(), "Mission \u00e9\u00e9");
  const player::Playlist reread = player::Playlist::open(dir / name);
  EXPECT_EQ(reread[0].song, "Mission \u00e9\u00e9");
  EXPECT_DOUBLE_EQ(reread[0].length.lengthSeconds, 83.0);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

// The position slider: dragged, the time shows where it points; let go, the song's state there
// goes into the APU through the main window's load, as a song does, and plays on from there. The
// loops are offered from one to nine, two chosen.
TEST_F(PlaylistOnTheVirtualApu, ThePositionSeeksThroughTheMainWindowsLoad) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("seek");
  fs::copy_file(corpusDir() / kSongs[0], dir / "a.spc");
  dropFiles(window, {dir.string()});
  auto* position = playlist().findChild<QSlider*>("playlistPosition");
  auto* loops = playlist().findChild<QComboBox*>("playlistLoops");
  ASSERT_TRUE(position && loops);
  EXPECT_EQ(loops->count(), 9);
  EXPECT_EQ(loops->currentText(), "2");
  loops->setFocus();
  QTest::keyClick(loops, Qt::Key_Up);
  EXPECT_EQ(playlist().player().times().detected.loops, 1);
  EXPECT_FALSE(position->isEnabled());
  playlist().play(0);
  ASSERT_TRUE(position->isEnabled());
  const auto [length, fade] = playlist().player().timesOf(0);
  EXPECT_EQ(position->maximum(), static_cast<int>(std::ceil(length + fade)));

  position->setSliderDown(true);
  position->setSliderPosition(40);
  EXPECT_EQ(label(playlist(), "playlistTime"), "Seek to 0:40 / " + timesText(length + fade, 0));
  EXPECT_EQ(window.commands().lastSong()->bytes, nullptr) << "sought while dragged";
  position->setSliderDown(false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!window.commands().lastSong()->bytes && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    playlist().tick();
  }
  ASSERT_TRUE(window.commands().lastSong()->bytes) << "no seek loaded";
  const Bytes file = readSong(kSongs[0]);
  player::SeekableSong straight(file, window.state().EchoClearMode);
  straight.seek(40 * 32000);
  const Bytes there = player::withTagsOf(player::snapshotFile(emu::captureState(straight.machine())), file);
  EXPECT_TRUE(*window.commands().lastSong()->bytes == there);
  EXPECT_EQ(label(window, "lblSong"), "  " + playlist().playlist()[0].song + "  ");
  EXPECT_EQ(port.apu().dspRegisters()[0x5D], there[0x10100 + 0x5D]);
  EXPECT_EQ(label(playlist(), "playlistTime").substr(0, 4), "0:40");
  EXPECT_EQ(position->value(), 40);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

// The playing row is bold: its texts show whole in every column but the song's, with the desktop's
// font and with one half as large again (what 144 dpi gives).
TEST(PlaylistColumns, TheBoldPlayingRowIsNotCut) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("bold");
  for (const char* song : kSongs) fs::copy_file(corpusDir() / song, dir / song);
  const QFont desktop = QApplication::font();
  for (const qreal scale : {1.0, 1.5}) {
    QFont font = desktop;
    font.setPointSizeF(desktop.pointSizeF() * scale);
    QApplication::setFont(font);
    FakeClock clock;
    PlaylistWindow window(
        clock, [](const player::PlaylistEntry&, double, double) {}, nullptr);
    window.show();
    window.open(dir);
    auto* songs = window.findChild<QTreeWidget*>("playlistSongs");
    for (int row = 0; row < songs->topLevelItemCount(); ++row) {
      window.play(row);
      QTreeWidgetItem* item = songs->topLevelItem(row);
      ASSERT_TRUE(item->font(0).bold());
      for (int c : {0, 1, 3, 4}) {
        const int room = songs->visualItemRect(item).width() > 0 ? songs->columnWidth(c) : 0;
        EXPECT_LE(QFontMetrics(item->font(c)).horizontalAdvance(item->text(c)) + 4, room)
            << "row " << row << " column " << c << " at x" << scale << ": " << qPrintable(item->text(c));
      }
    }
  }
  QApplication::setFont(desktop);
}

}  // namespace
}  // namespace kantelo::testing
