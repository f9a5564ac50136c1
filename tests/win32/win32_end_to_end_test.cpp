// The native windows driven by messages: a corpus file dropped on the main window and uploaded into
// the in-process virtual APU, the port tools on the scripted fake port, and the driver panel in
// front of the driver model after a real load.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/error.h"
#include "base/text_format.h"
#include "driver/driver_rig.h"
#include "emu/state.h"
#include "player/backends/virtual_apu_port.h"
#include "player/seek.h"
#include "player/snapshot_file.h"
#include "spc/song_length.h"
#include "support/fake_port.h"
#include "support/platform.h"
#include "support/shared_data.h"
#include "upload/load_apu.h"
#include "win32/control_factory.h"
#include "win32/form1_window.h"
#include "win32/frm_to_p_window.h"
#include "win32/playlist_window.h"
#include "win32_window.h"

namespace kantelo::testing {
namespace {

nlohmann::json expectedInfo(const std::string& file) {
  std::ifstream in(corpusDir() / "expected_info.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto info = nlohmann::json::parse(line);
    if (info["file"] == file) return info;
  }
  ADD_FAILURE() << "no expected info for " << file;
  return {};
}

std::string text(const win32::Form1Window& window, const char* name) {
  return win32::windowText(window.control(name));
}

// A name outside the ANSI code page too: the path must reach the file as the shell gave it.
TEST(Win32EndToEnd, ADroppedCorpusFileLoadsOnTheVirtualApu) {
  KANTELO_REQUIRE_SHARED("corpus");
  const std::string name = "chipplayer__kdl3_mission_completed_xid6.spc";
  const auto info = expectedInfo(name);
  TempDir dir;
  const std::filesystem::path copy = dir.path() / std::filesystem::path(L"Mission \u00e9\u4e50.spc");
  std::filesystem::copy_file(corpusDir() / name, copy);

  player::VirtualApuPort port;
  FakeClock clock(0.0, 1e-6);
  win32::Form1Window window(port, clock);
  std::vector<std::string> messages;
  window.setMessageDisplay([&](const std::string&, const std::string& t) { messages.push_back(t); });
  window.show(SW_SHOWNOACTIVATE);

  dropFiles(window.window(), {copy.wstring()});

  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(SendMessageW(window.control("apuLoad"), PBM_GETPOS, 0, 0), 65280);
  EXPECT_EQ(text(window, "lblGame"), "  " + info["tags"]["game"].get<std::string>() + "  ");
  EXPECT_EQ(text(window, "lblSong"), "  " + info["tags"]["song"].get<std::string>() + "  ");
  EXPECT_EQ(text(window, "lblArtist"), "  " + info["tags"]["artist"].get<std::string>() + "  ");
  for (int i = 0; i < 4; ++i) {
    const std::string box = "txtIn" + std::to_string(i);
    EXPECT_EQ(text(window, box.c_str()), hexText(info["saved_ports"][i].get<unsigned>())) << box;
  }
  const std::string status = text(window, "txtUploadSpeed");
  EXPECT_TRUE(status.starts_with("Time to Upload: ") && status.ends_with(" seconds")) << status;
  for (const char* control :
       {"cmdReset", "cmdLoadAPU", "cmdLoadPrev", "txtIn0", "txtIn1", "txtIn2", "txtIn3"})
    EXPECT_TRUE(IsWindowEnabled(window.control(control))) << control;
  EXPECT_TRUE(window.presenter().monitorEnabled());
  EXPECT_EQ(std::filesystem::path(win32::widen(window.state().strPrevSPCFile)), copy);

  // Get Vol shows the volumes the load sent.
  click(window.control("Command1"));
  const std::string regs = info["dsp_regs"];
  const int volumeRegisters[] = {0x0C, 0x1C, 0x2C, 0x3C};
  for (int i = 0; i < 4; ++i) {
    const int sent = std::stoi(regs.substr(static_cast<std::size_t>(volumeRegisters[i]) * 2, 2), nullptr, 16);
    EXPECT_EQ(window.presenter().volumeSliders()[static_cast<std::size_t>(i)], sent) << "Slider" << i + 1;
  }

  // Load Previous uploads the dropped file again.
  window.presenter().setTag(TagLabel::Song, "");
  click(window.control("cmdLoadPrev"));
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(text(window, "lblSong"), "  " + info["tags"]["song"].get<std::string>() + "  ");
  EXPECT_EQ(window.driverPanelWindow(), nullptr) << "no driver song: no panel";
}

// What is not an SPC file is refused with the load's message, titled as every box of the program.
TEST(Win32EndToEnd, ADroppedFileThatIsNoSongIsReported) {
  TempDir dir;
  const auto notSpc = dir.write("notes.spc", std::vector<std::uint8_t>(300, 0x41));
  FakePort port;
  FakeClock clock(0.0, 1e-6);
  win32::Form1Window window(port, clock);
  std::vector<std::string> messages;
  window.setMessageDisplay(
      [&](const std::string& title, const std::string& t) { messages.push_back(title + ": " + t); });
  dropFiles(window.window(), {notSpc.wstring()});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with(std::string(kMessageTitle) + ": ")) << messages[0];
  EXPECT_TRUE(IsWindowEnabled(window.control("cmdLoadAPU")));
}

// A folder dropped opens the playlist window: its songs load by double click and move on by their
// tagged length on the clock, and the playing row is drawn bold in columns wide enough for it.
TEST(Win32EndToEnd, ADroppedFolderOpensThePlaylist) {
  KANTELO_REQUIRE_SHARED("corpus");
  TempDir dir;
  const std::filesystem::path folder = dir.path() / std::filesystem::path(L"Set \u00e9\u4e50");
  std::filesystem::create_directories(folder);
  const char* const songs[] = {"chipplayer__kdl3_mission_completed_xid6.spc",
                               "libsfx__chrono_trigger_robo.spc"};
  for (const char* song : songs) {
    std::filesystem::copy_file(corpusDir() / song, folder / song);
    std::filesystem::permissions(folder / song, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }

  player::VirtualApuPort port;
  FakeClock clock(0.0, 1e-6);
  win32::Form1Window window(port, clock);
  std::vector<std::string> messages;
  window.setMessageDisplay([&](const std::string&, const std::string& t) { messages.push_back(t); });
  window.show(SW_SHOWNOACTIVATE);
  dropFiles(window.window(), {folder.wstring()});
  EXPECT_TRUE(window.state().strPrevSPCFile.empty()) << "the drop loaded something";

  win32::PlaylistWindow& playlist = window.playlistWindow();
  EXPECT_TRUE(IsWindowVisible(playlist.window()));
  HWND list = playlist.control(playlist_window::kSongs);
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(win32::windowText(playlist.control(playlist_window::kStatus)), playlist.presenter().statusText());
  EXPECT_EQ(playlist.presenter().statusText(), "Set \u00e9\u4e50: 2 songs");

  NMITEMACTIVATE doubleClick{};
  doubleClick.hdr = {list, static_cast<UINT_PTR>(GetDlgCtrlID(list)), static_cast<UINT>(NM_DBLCLK)};
  doubleClick.iItem = 0;
  SendMessageW(playlist.window(), WM_NOTIFY, doubleClick.hdr.idFrom, reinterpret_cast<LPARAM>(&doubleClick));
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(std::filesystem::path(win32::widen(window.state().strPrevSPCFile)), folder / songs[0]);
  EXPECT_TRUE(playlist.rowIsBold(0));

  // Every column but the song's shows the bold row whole.
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, playlist.boldFont());
  for (int c : {0, 1, 3, 4}) {
    const std::wstring text = win32::widen(playlist.cellText(0, c));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    EXPECT_LE(size.cx + 12, SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0))
        << "column " << c << ": " << win32::narrow(text);
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);

  // Its time up, the next song is loaded.
  const auto [length, fade] = playlist.presenter().player().timesOf(0);
  clock.advance(length + fade + 0.5);
  SendMessageW(playlist.window(), WM_TIMER, win32::PlaylistWindow::kTickTimer, 0);
  EXPECT_EQ(std::filesystem::path(win32::widen(window.state().strPrevSPCFile)), folder / songs[1]);
  EXPECT_TRUE(playlist.rowIsBold(1));
  EXPECT_FALSE(IsWindowEnabled(playlist.control(playlist_window::kNext)));
  click(playlist.control(playlist_window::kPrevious));
  EXPECT_EQ(std::filesystem::path(win32::widen(window.state().strPrevSPCFile)), folder / songs[0]);
  // Enter on the list plays the row chosen, through the dialog manager.
  SetFocus(list);
  LVITEMW chosen{};
  chosen.stateMask = chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&chosen));
  PostMessageW(list, WM_KEYDOWN, VK_RETURN, 1);
  win32::pumpMessages();
  EXPECT_EQ(std::filesystem::path(win32::widen(window.state().strPrevSPCFile)), folder / songs[1]);
  EXPECT_EQ(messages, std::vector<std::string>{});

  // The chosen row's tags are in the boxes; edited and saved, they are in its file and its row.
  SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&chosen));
  const std::string_view title = playlist_window::kTagBoxNames[playlist_window::kTitleBox];
  EXPECT_EQ(win32::windowText(playlist.control(title)), playlist.presenter().playlist()[0].song);
  ASSERT_TRUE(IsWindowEnabled(playlist.control(playlist_window::kSaveTags)));
  win32::setWindowText(playlist.control(title), "Mission \u00e9\u00e9");
  click(playlist.control(playlist_window::kSaveTags));
  EXPECT_EQ(playlist.presenter().statusText(), std::string("Tags saved to ") + songs[0]);
  EXPECT_EQ(playlist.cellText(0, playlist_window::kSong), "Mission \u00e9\u00e9");
  EXPECT_EQ(player::Playlist::open(folder / songs[0])[0].song, "Mission \u00e9\u00e9");

  // The main window's Playlist... shows it again once closed.
  SendMessageW(playlist.window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(playlist.window()));
  click(window.control("cmdPlaylist"));
  EXPECT_TRUE(IsWindowVisible(playlist.window()));
}

// The playlist's position: its thumb dragged, the time shows where it points; let go, the song's
// state there goes into the APU through the main window's load. The loops are chosen from a list.
TEST(Win32EndToEnd, ThePlaylistsPositionSeeksThroughTheLoad) {
  KANTELO_REQUIRE_SHARED("corpus");
  TempDir dir;
  const char* const song = "libsfx__chrono_trigger_robo.spc";
  std::filesystem::copy_file(corpusDir() / song, dir.path() / song);
  player::VirtualApuPort port;
  FakeClock clock(0.0, 1e-6);
  win32::Form1Window window(port, clock);
  std::vector<std::string> messages;
  window.setMessageDisplay([&](const std::string&, const std::string& t) { messages.push_back(t); });
  window.show(SW_SHOWNOACTIVATE);
  dropFiles(window.window(), {dir.path().wstring()});
  win32::PlaylistWindow& playlist = window.playlistWindow();

  HWND loops = playlist.control(playlist_window::kLoops);
  EXPECT_EQ(SendMessageW(loops, CB_GETCOUNT, 0, 0), 9);
  EXPECT_EQ(SendMessageW(loops, CB_GETCURSEL, 0, 0), 1);
  SendMessageW(loops, CB_SETCURSEL, 3, 0);
  SendMessageW(playlist.window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(loops), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(loops));
  EXPECT_EQ(playlist.presenter().player().times().detected.loops, 4);

  HWND position = playlist.control(playlist_window::kPosition);
  EXPECT_FALSE(IsWindowEnabled(position));
  playlist.presenter().rowActivated(0);
  ASSERT_TRUE(IsWindowEnabled(position));
  const auto [length, fade] = playlist.presenter().player().timesOf(0);
  EXPECT_EQ(SendMessageW(position, TBM_GETRANGEMAX, 0, 0), static_cast<LRESULT>(std::ceil(length + fade)));
  const auto scroll = [&](WORD code) {
    SendMessageW(playlist.window(), WM_HSCROLL, MAKEWPARAM(code, 40), reinterpret_cast<LPARAM>(position));
  };
  SendMessageW(position, TBM_SETPOS, TRUE, 40);
  scroll(TB_THUMBTRACK);
  EXPECT_EQ(win32::windowText(playlist.control(playlist_window::kTime)),
            "Seek to 0:40 / " + timesText(length + fade, 0));
  scroll(TB_THUMBPOSITION);
  scroll(TB_ENDTRACK);
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!window.presenter().commands().lastSong()->bytes && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SendMessageW(playlist.window(), WM_TIMER, win32::PlaylistWindow::kTickTimer, 0);
  }
  ASSERT_TRUE(window.presenter().commands().lastSong()->bytes) << "no seek loaded";
  std::ifstream in(corpusDir() / song, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  player::SeekableSong straight(file, window.state().EchoClearMode);
  straight.seek(40 * 32000);
  EXPECT_TRUE(*window.presenter().commands().lastSong()->bytes ==
              player::withTagsOf(player::snapshotFile(emu::captureState(straight.machine())), file));
  EXPECT_EQ(SendMessageW(position, TBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

struct Win32PortTools : ::testing::Test {
  FakePort port;
  FakeClock clock{0.0, 0.001};
  std::vector<std::string> messages;
  std::unique_ptr<win32::Form1Window> window = [this] {
    auto w = std::make_unique<win32::Form1Window>(port, clock);
    w->setMessageDisplay([this](const std::string&, const std::string& t) { messages.push_back(t); });
    return w;
  }();
  HWND control(const char* name) const { return window->control(name); }
};

TEST_F(Win32PortTools, ScriptsRunWhenStartIsTyped) {
  HWND box = control("Text1");
  type(box, L"W1:01\rW0:CC\rSTART");
  EXPECT_EQ(describe(port.calls()), "W1:01\nW0:CC\n");
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(box));
  EXPECT_EQ(selection(box), std::make_pair(length, length)) << "the caret at the end";

  port.clearCalls();
  win32::setWindowText(box, "");
  type(box, L"W2:02\rWx:10\rW0:CC\rSTART");
  EXPECT_EQ(describe(port.calls()), "W2:02\n");
  const auto [start, end] = selection(box);
  EXPECT_EQ(win32::windowText(box).substr(start, end - start), "Wx:10\r\n")
      << "the failing line stays selected";

  port.clearCalls();
  win32::setWindowText(box, "");
  type(box, L"W1:01\rW0:5\rSTART");  // rejected: nothing is sent
  EXPECT_TRUE(port.calls().empty());
  EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(Win32PortTools, PokeBoxesFilterTypingAndWriteOnEnter) {
  type(control("txtIn0"), L"a");
  EXPECT_EQ(win32::windowText(control("txtIn0")), "A");
  type(control("txtIn0"), L"g -");
  EXPECT_EQ(win32::windowText(control("txtIn0")), "A");
  type(control("txtIn0"), L"\b0f7");
  EXPECT_EQ(win32::windowText(control("txtIn0")), "0F");  // the third character is refused
  EXPECT_TRUE(port.calls().empty());

  type(control("txtIn1"), L"\r");  // empty: nothing
  EXPECT_TRUE(port.calls().empty());
  type(control("txtIn2"), L"0F\r");
  type(control("txtIn3"), L"7\r");
  EXPECT_EQ(describe(port.calls()), "W2:0F\nW3:07\n");
  EXPECT_EQ(win32::windowText(control("txtIn2")), "0F");  // the box keeps its text

  // Enter reaches the box past the dialog manager, which would take it as the window's OK.
  MSG enter{control("txtIn2"), WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  EXPECT_TRUE(SendMessageW(control("txtIn2"), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) &
              DLGC_WANTALLKEYS);
}

// Esc in an edit box, as the keyboard brings it through the message loop: a multi-line edit under
// the dialog manager would close the window. It still stops a running soak check, here from inside
// the check's own yields (past 10000 port calls the fake port fails, so a missed Esc fails the test).
TEST_F(Win32PortTools, EscInAnEditBoxKeepsTheWindowAndStopsTheSoakCheck) {
  window->show(SW_SHOWNOACTIVATE);
  for (const char* name : {"Text1", "txtIn0"}) {
    PostMessageW(control(name), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(control(name), WM_CHAR, VK_ESCAPE, 1);
    win32::pumpMessages();
    ASSERT_TRUE(IsWindow(window->window())) << name;
  }

  port.setLevel(0, 0x55);  // never the boot ROM's $AA: the check would not end by itself
  port.onCall = [left = 10000](const PortCall&) mutable {
    if (--left < 0) throw KanteloError(48, "more port calls than the test allows");
  };
  PostMessageW(control("Text1"), WM_KEYDOWN, VK_ESCAPE, 1);
  click(control("Initialize"));
  ASSERT_TRUE(IsWindow(window->window()));
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(text(*window, "txtUploadSpeed"), "Parallel port check stopped.");
  EXPECT_NE(SendMessageW(control("Initialize"), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Win32PortTools, MonitorFollowsItsScrollBarAndTheLoadLock) {
  HWND bar = control("HScroll1");
  // A drag in progress changes nothing yet; its end sets the period.
  SendMessageW(window->window(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(window->presenter().monitorPeriod(), 0);
  SendMessageW(window->window(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(window->presenter().monitorPeriod(), 1);
  EXPECT_TRUE(window->monitorActive());
  EXPECT_EQ(window->toolTip(bar), "Monitor period: 1 ms");

  port.setLevel(0, 0xAA);
  SendMessageW(window->window(), WM_TIMER, win32::Form1Window::kMonitorTimer, 0);
  EXPECT_EQ(win32::windowText(control("txtOut0")), "AA");

  // A load locks the monitor and keeps its period.
  window->presenter().enablebuttons(false);
  EXPECT_FALSE(window->monitorActive());
  EXPECT_FALSE(IsWindowEnabled(control("txtIn0")));
  window->presenter().enablebuttons(true);
  EXPECT_TRUE(window->monitorActive());
  EXPECT_EQ(window->presenter().monitorPeriod(), 1);
}

// The text of the window's tip that follows a dragged thumb, while it shows; else empty.
std::string dragReadout(HWND window) {
  for (HWND tips = nullptr; (tips = FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr));) {
    if (GetWindow(tips, GW_OWNER) != window) continue;
    const auto count = static_cast<int>(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::wstring text(1024, L'\0');
      TTTOOLINFOW tool{};
      tool.cbSize = sizeof(tool);
      tool.lpszText = text.data();
      SendMessageW(tips, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&tool));
      if (!(tool.uFlags & TTF_TRACK)) continue;
      if (!IsWindowVisible(tips)) return {};
      text.resize(wcslen(text.c_str()));
      return win32::narrow(text);
    }
  }
  return {};
}

// While a slider or the monitor's scroll bar is dragged, the presenter's reading of it shows beside
// the thumb, following the drag, and goes when the drag ends.
TEST_F(Win32PortTools, DraggedThumbsShowTheirReading) {
  HWND top = window->window();
  window->show(SW_SHOWNOACTIVATE);
  HWND slider = control("Slider1");
  EXPECT_EQ(dragReadout(top), "");
  for (int value : {40, 90}) {
    win32::setControlValue(slider, value);
    SendMessageW(top, WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(dragReadout(top), window->toolTip(slider));
    EXPECT_TRUE(window->toolTip(slider).starts_with(std::to_string(value))) << window->toolTip(slider);
  }
  SendMessageW(top, WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
  EXPECT_EQ(dragReadout(top), "");

  HWND bar = control("HScroll1");
  SendMessageW(top, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(dragReadout(top), window->toolTip(bar));
  EXPECT_TRUE(dragReadout(top).starts_with("Monitor period: ")) << dragReadout(top);
  SendMessageW(top, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(dragReadout(top), "");
}

TEST_F(Win32PortTools, HideTakesTheSoakButtonsAway) {
  click(control("cmdHide"));
  EXPECT_FALSE(IsWindowVisible(control("cmdHide")));
  EXPECT_FALSE(IsWindowVisible(control("Initialize")));
}

// The main window, the real load, the virtual APU with the driver model, and the panel: it appears
// after a driver song, shows the driver's status, takes commands, hides after any other song and
// goes when the main window closes.
TEST(Win32DriverPanel, DriverSongShowsThePanelWithALiveStatus) {
  player::VirtualApuPort link;
  test::PacedPort port{link};
  test::ApuClock clock{link.apu()};
  TempDir dir;
  std::vector<std::string> messages;
  win32::Form1Window window(
      port, clock, [](ApuPortLibrary& p, LoadView& view, DriverHandover& driver, MainState& state, Clock& c) {
        auto loader = std::make_shared<Loader>(p, view, driver, state, c);
        return MainCommands::Load{[loader](const std::string& path) { loader->LoadAPU(path); },
                                  [loader] { return loader->busy(); }};
      });
  window.setMessageDisplay([&](const std::string&, const std::string& t) { messages.push_back(t); });
  const auto loadPrevious = [&](const test::DriverModelSetup& setup) {
    const std::string path = (dir / (setup.game + ".spc")).string();
    test::driverModelFile(setup).write(path);
    window.state().strPrevSPCFile = path;
    click(window.control("cmdLoadPrev"));
    ASSERT_TRUE(messages.empty()) << messages.front();
  };

  EXPECT_EQ(window.driverPanelWindow(), nullptr) << "created on first use";
  loadPrevious({.game = "Star Ocean", .pattern = 7, .tact = 11, .loops = 3});
  win32::FrmToPWindow* panel = window.driverPanelWindow();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(IsWindowVisible(panel->window()));
  EXPECT_TRUE(panel->pollTimerActive()) << "the load's unlock leaves the poll running";
  // The poll's ticks, as its timer would bring them; the driver answers within a few.
  const auto pattern = [&] { return win32::windowText(panel->control("lblPattern")); };
  for (int tick = 0; tick < 200 && pattern() != "Pattern #: 7"; ++tick)
    SendMessageW(panel->window(), WM_TIMER, win32::FrmToPWindow::kPollTimer, 0);
  EXPECT_EQ(pattern(), "Pattern #: 7");
  EXPECT_EQ(win32::windowText(panel->control("lblLoop")), "Loop Count: 3");
  EXPECT_EQ(SendMessageW(panel->control("optTACT10"), BM_GETCHECK, 0, 0), BST_CHECKED);

  // Stop reaches the driver, which takes it while the poll goes on.
  click(panel->control("Stop"));
  for (int tick = 0; tick < 20; ++tick)
    SendMessageW(panel->window(), WM_TIMER, win32::FrmToPWindow::kPollTimer, 0);
  const auto log = test::driverModelLog(link.apu());
  EXPECT_NE(std::find(log.begin(), log.end(), test::LoggedCommand{8, 4, 16, 1}), log.end())
      << ::testing::PrintToString(log);
  EXPECT_EQ(messages, std::vector<std::string>{});

  loadPrevious({.game = "Some Other Game"});
  EXPECT_EQ(window.driverPanelWindow(), panel) << "hidden, not closed";
  EXPECT_FALSE(IsWindowVisible(panel->window()));
  EXPECT_FALSE(panel->pollTimerActive()) << "the next load stopped the poll";

  SendMessageW(window.window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window.window()));
  EXPECT_EQ(window.driverPanelWindow(), nullptr) << "unloaded with the main window";
}

}  // namespace
}  // namespace kantelo::testing
