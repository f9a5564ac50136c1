// The native windows as designed: every control's class, caption, place, range, state and the
// tab order, from the same tables the Qt windows are checked against.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "control/playlist_layout.h"
#include "control/window_layouts.h"
#include "support/fake_port.h"
#include "win32/form1_window.h"
#include "win32/frm_to_p_window.h"
#include "win32/playlist_window.h"
#include "win32/voice_window.h"
#include "win32_window.h"

namespace kantelo::testing {
namespace {

// Window class names are matched without regard to case, as Windows itself does. The sizes are
// compared first because std::equal is given no end for b and would read past it if a were longer.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::tolower is undefined for negative values other than EOF, which a plain char can
           // hold, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The window class each kind of control is, and the button style that tells buttons apart.
struct Win32Kind {
  const char* windowClass;
  // A third value, -2, accepts either radio button style; checkLayout tests for it by number, so
  // the two must change together.
  LONG buttonType = -1;  // BS_TYPEMASK of a "Button", or -1
};

Win32Kind win32Kind(ControlKind kind) {
  switch (kind) {
    case ControlKind::Picture:
    case ControlKind::Label:
    case ControlKind::Tag:
      return {"Static"};
    case ControlKind::TextBox:
    case ControlKind::PokeBox:
    case ControlKind::ScriptBox:
      return {"Edit"};
    case ControlKind::Button:
    case ControlKind::Toggle:
      return {"Button", -1};
    case ControlKind::ScrollBar:
      return {"ScrollBar"};
    case ControlKind::Progress:
      return {"msctls_progress32"};
    case ControlKind::Slider:
      return {"msctls_trackbar32"};
    case ControlKind::Frame:
      return {"Button", BS_GROUPBOX};
    case ControlKind::Option:
      return {"Button", -2};
    case ControlKind::CheckBox:
      return {"Button", BS_AUTOCHECKBOX};
    case ControlKind::ComboBox:
      return {"ComboBox"};
    case ControlKind::List:
      return {"SysListView32"};
  }
  return {""};
}

// Fills in the limits and the position only. A scroll bar control does not store its line step, so
// checkScrollSteps measures the steps by making them.
LayoutRange scrollRange(HWND bar) {
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &info);
  return {info.nMin, info.nMax, info.nPos};
}

// A scroll bar's steps as a user gets them: one line and one page on from the start, then back.
void checkScrollSteps(HWND bar, const LayoutRange& expected) {
  // One set of codes serves both directions, since SB_LINEDOWN, SB_PAGEDOWN and SB_TOP have the
  // same values as SB_LINERIGHT, SB_PAGERIGHT and SB_LEFT.
  const int barKind = (styleOf(bar) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &info);
  LayoutRange r{info.nMin, info.nMax, info.nPos};
  // A scroll bar reports to its parent, which moves the thumb itself. The messages therefore go
  // there, with the bar's handle in lParam to say which bar is meant.
  HWND window = GetParent(bar);
  SendMessageW(window, barKind, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
  GetScrollInfo(bar, SB_CTL, &info);
  // Steps are differences between positions read back, so the range must have room for both. From
  // 0, a line of 1 reads 1, and a page of 10 then reads 11, giving 11 - 1 = 10.
  r.singleStep = info.nPos - r.value;
  const int afterLine = info.nPos;
  SendMessageW(window, barKind, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bar));
  GetScrollInfo(bar, SB_CTL, &info);
  r.pageStep = info.nPos - afterLine;
  // This goes to the minimum, not to the remembered position, so it restores the bar only if it
  // started there. MainWindowAsDesigned relies on it when it later expects a monitor period of 0.
  SendMessageW(window, barKind, SB_TOP, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(r.singleStep, expected.singleStep);
  EXPECT_EQ(r.pageStep, expected.pageStep);
}

// Checks every row of a table against a window's controls, laid out at dpi.
// Every control starts enabled but the TACT indicators and those named in disabled.
template <class Window>
void checkLayout(Window& window, std::span<const LayoutRow> rows, bool slidersDrawnUpwards, int dpi,
                 std::span<const std::string_view> disabled = {}) {
  const auto at = [dpi](int length) { return MulDiv(length, dpi, 96); };
  for (const LayoutRow& row : rows) {
    SCOPED_TRACE(row.name);
    HWND w = window.control(row.name);
    ASSERT_NE(w, nullptr);
    const Win32Kind kind = win32Kind(row.kind);
    EXPECT_TRUE(sameName(className(w), kind.windowClass)) << className(w);
    const LONG buttonType = styleOf(w) & BS_TYPEMASK;
    if (kind.buttonType >= 0) {
      EXPECT_EQ(buttonType, kind.buttonType);
    } else if (kind.buttonType == -2) {
      EXPECT_TRUE(buttonType == BS_AUTORADIOBUTTON || buttonType == BS_RADIOBUTTON);
    } else if (row.kind == ControlKind::Button || row.kind == ControlKind::Toggle) {
      EXPECT_TRUE(buttonType == BS_PUSHBUTTON || (styleOf(w) & BS_PUSHLIKE));
    }
    if (row.kind == ControlKind::ScriptBox) {
      EXPECT_TRUE(styleOf(w) & ES_MULTILINE);
      EXPECT_TRUE(styleOf(w) & WS_VSCROLL) << "scrolls vertically";
    }
    if (row.kind == ControlKind::Picture) {
      EXPECT_NE(SendMessageW(w, STM_GETICON, 0, 0), 0);
    } else if (row.kind != ControlKind::List && row.kind != ControlKind::ComboBox) {
      // A list's text is its columns' titles, a drop-down list's its choice.
      EXPECT_EQ(win32::windowText(w), row.text);
    }

    // The place, relative to the frame the control sits in.
    RECT place = placeOf(w);
    if (std::string_view(row.parent) != rows.front().parent) {
      const RECT frame = placeOf(window.control(row.parent));
      OffsetRect(&place, -frame.left, -frame.top);
    }
    EXPECT_EQ(place.left, at(row.geometry.x));
    EXPECT_EQ(place.top, at(row.geometry.y));
    if (row.geometry.width > 0) {
      EXPECT_EQ(place.right - place.left, at(row.geometry.width));
      EXPECT_EQ(place.bottom - place.top, at(row.geometry.height));
    } else {
      // Sized to its text: the whole text shows.
      const SIZE text = win32::textExtent(w, win32::widen(row.text));
      EXPECT_GE(place.right - place.left, text.cx);
      EXPECT_GE(place.bottom - place.top, text.cy);
    }

    if (row.range) {
      LayoutRange r{};
      if (row.kind == ControlKind::ScrollBar) {
        r = scrollRange(w);
        r.singleStep = row.range->singleStep;  // checked below, once the rest has been read
        r.pageStep = row.range->pageStep;
      } else if (row.kind == ControlKind::Progress) {
        PBRANGE range{};
        SendMessageW(w, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        r = {range.iLow, range.iHigh, static_cast<int>(SendMessageW(w, PBM_GETPOS, 0, 0))};
      } else {
        r = {static_cast<int>(SendMessageW(w, TBM_GETRANGEMIN, 0, 0)),
             static_cast<int>(SendMessageW(w, TBM_GETRANGEMAX, 0, 0)),
             static_cast<int>(SendMessageW(w, TBM_GETPOS, 0, 0)),
             static_cast<int>(SendMessageW(w, TBM_GETLINESIZE, 0, 0)),
             static_cast<int>(SendMessageW(w, TBM_GETPAGESIZE, 0, 0))};
        // A vertical trackbar has its minimum at the top; one drawn the other way up holds the
        // value negated.
        if (slidersDrawnUpwards) r = {-r.maximum, -r.minimum, -r.value, r.singleStep, r.pageStep};
      }
      EXPECT_EQ(r.minimum, row.range->minimum);
      EXPECT_EQ(r.maximum, row.range->maximum);
      EXPECT_EQ(r.value, row.range->value);
      EXPECT_EQ(r.singleStep, row.range->singleStep);
      EXPECT_EQ(r.pageStep, row.range->pageStep);
    }
    if (row.maxLength != 32767) {
      EXPECT_EQ(SendMessageW(w, EM_GETLIMITTEXT, 0, 0), row.maxLength);
    }
    if (row.kind == ControlKind::Option) {
      EXPECT_EQ(SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED, row.checked);
    }
    // The TACT indicators only show the driver's position.
    const bool off = std::string_view(row.name).starts_with("optTACT") ||
                     std::find(disabled.begin(), disabled.end(), row.name) != disabled.end();
    EXPECT_EQ(IsWindowEnabled(w) != FALSE, !off);
    EXPECT_TRUE(IsWindowVisible(w));
  }
  // Last, as a step may send the setting on.
  for (const LayoutRow& row : rows) {
    if (row.kind == ControlKind::ScrollBar) {
      SCOPED_TRACE(row.name);
      checkScrollSteps(window.control(row.name), *row.range);
    }
  }
}

LONG fontHeight(HFONT font) {
  LOGFONTW look{};
  GetObjectW(font, sizeof(look), &look);
  return std::abs(look.lfHeight);
}

LONG fontHeight(HWND control) {
  return fontHeight(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
}

template <std::size_t N>
std::vector<std::string> names(const std::string_view (&order)[N]) {
  // The braces pick the iterator constructor, as pointers to string_view cannot become strings. It
  // also makes the explicit conversion from string_view that a plain copy would refuse.
  return {std::begin(order), std::end(order)};
}

// The windows are locals of the test bodies, so they are destroyed before the port and clock they
// were given.
struct Win32Layout : ::testing::Test {
  FakePort port;
  FakeClock clock{0.0, 0.001};
};

TEST_F(Win32Layout, MainWindowAsDesigned) {
  win32::Form1Window window(port, clock);
  HWND top = window.window();
  ASSERT_NE(top, nullptr) << "no window: Wine needs a display (scripts/test-windows.sh starts Xvfb)";
  window.show(SW_SHOWNOACTIVATE);
  EXPECT_EQ(win32::windowText(top), "Kantelo Win");
  const int dpi = win32::windowDpi(top);
  EXPECT_EQ(window.dpi(), dpi);
  const SIZE client = clientSize(top);
  EXPECT_EQ(client.cx, MulDiv(kForm1Width, dpi, 96));
  EXPECT_EQ(client.cy, MulDiv(kForm1Height, dpi, 96));
  EXPECT_FALSE(styleOf(top) & WS_THICKFRAME) << "fixed size";
  EXPECT_TRUE(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "takes dropped files";
  EXPECT_NE(GetClassLongPtrW(top, GCLP_HICON), 0);

  // The main window's sliders, the volume overrides, are drawn with "no override" at the bottom.
  checkLayout(window, kForm1Layout, true, dpi);
  checkLayout(window, {&kVoicesButton, 1}, true, dpi);
  checkLayout(window, std::span(&kPlaylistButton, 1), true, dpi);
  checkLayout(window, std::span(&kVerifyUploadBox, 1), true, dpi);
  EXPECT_TRUE(styleOf(window.control("lblGame")) & SS_SUNKEN) << "the tags wear a border";
  EXPECT_FALSE(styleOf(window.control("Label5")) & SS_SUNKEN);

  // The window loaded with no overrides and "No" chosen; the monitor is enabled but idle at period 0.
  EXPECT_EQ(window.presenter().volumeSliders(), (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(window.state().EchoClearMode, EchoClear::No);
  EXPECT_TRUE(window.presenter().monitorEnabled());
  EXPECT_EQ(window.presenter().monitorPeriod(), 0);
  EXPECT_FALSE(window.monitorActive());
  EXPECT_EQ(window.toolTip(window.control("Slider1")), "-1: the file's own volume");
  EXPECT_EQ(window.toolTip(window.control("HScroll1")), "Monitor period: 0 (off)");
  EXPECT_EQ(window.toolTip(window.control(form1::kVerifyUpload)), form1::kVerifyUploadTip);
  EXPECT_FALSE(window.state().verifyUpload);
  EXPECT_NE(SendMessageW(window.control(form1::kVerifyUpload), BM_GETCHECK, 0, 0), BST_CHECKED);
  // A click ticks the box (and reports it) as the user's would.
  for (const bool ticked : {true, false}) {
    SendMessageW(window.control(form1::kVerifyUpload), BM_CLICK, 0, 0);
    EXPECT_EQ(window.state().verifyUpload, ticked);
  }
  EXPECT_TRUE(port.calls().empty());

  // The way to the voice view comes last.
  std::vector<std::string> expected = names(kForm1TabOrder);
  expected.push_back(kVoicesButton.name);
  std::vector<std::string> order;
  for (HWND w : tabOrder(top)) order.push_back(window.controlName(w));
  expected.push_back(kPlaylistButton.name);
  expected.push_back(kVerifyUploadBox.name);
  EXPECT_EQ(order, expected);
  // Tab reaches the echo group at its chosen option, wherever that is.
  click(window.control("Option3"));
  order.clear();
  for (HWND w : tabOrder(top)) order.push_back(window.controlName(w));
  ASSERT_EQ(order.size(), expected.size());
  EXPECT_EQ(order[14], "Option3");
  EXPECT_EQ(window.state().EchoClearMode, EchoClear::Auto);
}

TEST_F(Win32Layout, PlaylistWindowAsDesigned) {
  win32::PlaylistWindow window(
      clock, [](const player::PlaylistEntry&, double, double) {}, nullptr);
  HWND top = window.window();
  window.show();
  EXPECT_EQ(win32::windowText(top), kPlaylistTitle);
  const int dpi = win32::windowDpi(top);
  EXPECT_EQ(window.dpi(), dpi);
  EXPECT_EQ(clientSize(top).cx, MulDiv(kPlaylistWidth, dpi, 96));
  EXPECT_EQ(clientSize(top).cy, MulDiv(kPlaylistHeight, dpi, 96));
  // Nothing listed yet: nowhere to go, nothing to seek in, no tags to edit; and no voice view given.
  const std::string_view disabled[] = {
      playlist_window::kPrevious,       playlist_window::kNext,           playlist_window::kVoices,
      playlist_window::kPosition,       playlist_window::kTagBoxNames[0], playlist_window::kTagBoxNames[1],
      playlist_window::kTagBoxNames[2], playlist_window::kTagBoxNames[3], playlist_window::kSaveTags};
  checkLayout(window, kPlaylistLayout, false, dpi, disabled);
  HWND list = window.control(playlist_window::kSongs);
  EXPECT_EQ(fontHeight(window.boldFont()), fontHeight(list)) << "the playing row's font is the list's";
  EXPECT_TRUE(styleOf(list) & LVS_REPORT);
  std::string titles;
  for (int c = 0; c < static_cast<int>(playlist_window::kColumns); ++c) {
    wchar_t title[32] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = title;
    column.cchTextMax = 32;
    ASSERT_TRUE(
        SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column)));
    titles += (c ? "\t" : "") + win32::narrow(title);
    // The numbers to the right (Windows keeps the first column to the left whatever it is told).
    const bool right =
        std::ranges::find(playlist_window::kRightAligned, c) != playlist_window::kRightAligned.end();
    if (c > 0) {
      EXPECT_EQ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT, right) << c;
    }
  }
  EXPECT_EQ(titles, layoutText(kPlaylistLayout, playlist_window::kSongs));
}

// The longest texts the status boxes get fit whole in their fixed places.
TEST_F(Win32Layout, StatusTextsFitWhole) {
  win32::Form1Window window(port, clock);
  win32::FrmToPWindow panel(
      port, clock, [] { return std::string(); }, nullptr);
  // The handles come from both windows, so both must live until the loop ends. Neither needs
  // showing to be measured.
  const std::pair<HWND, std::vector<std::wstring>> boxes[] = {
      {window.control("txtUploadSpeed"),
       {L"Time to Upload: 0.08058633 seconds", L"15.99999  seconds to go.", L"Parallel port check stopped.",
        L"Get Vol: no file read yet", L"No sound device found"}},
      {window.control("txtReadSpeed"), {L"1234567 B/s"}},
      {panel.control("lblStatus"), {L"No answer to command 29"}},
      {panel.control("lblLoop"), {L"Loop Count: 255"}},
      {panel.control("lblPattern"), {L"Pattern #: 255"}}};
  for (const auto& [box, texts] : boxes) {
    RECT client{};
    GetClientRect(box, &client);
    // An edit control keeps its left margin in the low word and its right in the high word. With
    // 200 pixels and margins of 3 each, a text may take 194.
    const auto margins =
        className(box) == "Edit" ? static_cast<DWORD>(SendMessageW(box, EM_GETMARGINS, 0, 0)) : 0;
    for (const std::wstring& text : texts)
      EXPECT_LE(win32::textExtent(box, text).cx, client.right - LOWORD(margins) - HIWORD(margins))
          << win32::narrow(text);
  }
}

TEST_F(Win32Layout, DriverPanelAsDesigned) {
  win32::FrmToPWindow panel(
      port, clock, [] { return std::string("Star Ocean"); }, nullptr);
  HWND top = panel.window();
  EXPECT_EQ(win32::windowText(top), "Tales of Phantasia/Star Ocean Control Panel");
  EXPECT_EQ(GetWindow(top, GW_OWNER), nullptr) << "no owner window";
  EXPECT_FALSE(IsWindowVisible(top)) << "hidden until a driver song starts";
  ShowWindow(top, SW_SHOWNOACTIVATE);
  const int dpi = win32::windowDpi(top);
  const SIZE client = clientSize(top);
  EXPECT_EQ(client.cx, MulDiv(kFrmToPWidth, dpi, 96));
  EXPECT_EQ(client.cy, MulDiv(kFrmToPHeight, dpi, 96));

  checkLayout(panel, kFrmToPLayout, false, dpi);
  for (const char* s : {"SldGraficEqualizer0", "sldPan"})
    EXPECT_TRUE(styleOf(panel.control(s)) & TBS_AUTOTICKS) << s;
  HWND presets = panel.control("cboGEDSP");
  EXPECT_EQ(styleOf(presets) & 3, CBS_DROPDOWN) << "editable";
  ASSERT_EQ(SendMessageW(presets, CB_GETCOUNT, 0, 0), 3);
  std::vector<std::string> items;
  for (int i = 0; i < 3; ++i) {
    wchar_t item[32] = {};
    SendMessageW(presets, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    items.push_back(win32::narrow(item));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"Flat", "Bass Boost", "Arena"}));

  std::vector<std::string> order;
  for (HWND w : tabOrder(top)) order.push_back(panel.controlName(w));
  EXPECT_EQ(order, names(kFrmToPTabOrder));
  EXPECT_FALSE(panel.pollTimerActive()) << "stopped when the panel is created";
}

// The meters' place at dpi: the grid designed at 96 dpi, scaled.
void checkMeters(const win32::VoiceWindow& view, int dpi) {
  const RECT meters = placeOf(view.control(voices::kMeters));
  const LayoutRect& m = voices::kMetersPlace;
  EXPECT_EQ(meters.left, MulDiv(m.x, dpi, 96));
  EXPECT_EQ(meters.top, MulDiv(m.y, dpi, 96));
  EXPECT_EQ(meters.right - meters.left, MulDiv(m.width, dpi, 96));
  EXPECT_EQ(meters.bottom - meters.top, MulDiv(m.height, dpi, 96));
}

// The voice view: its meters over the status line and the three save buttons, Tab only on these.
TEST_F(Win32Layout, VoiceViewAsDesigned) {
  win32::VoiceWindow view(nullptr, {}, {});
  HWND top = view.window();
  EXPECT_EQ(win32::windowText(top), "Voices");
  EXPECT_FALSE(IsWindowVisible(top)) << "hidden until asked for";
  view.show();
  const int dpi = win32::windowDpi(top);
  EXPECT_EQ(view.dpi(), dpi);
  const SIZE client = clientSize(top);
  EXPECT_EQ(client.cx, MulDiv(kVoiceViewWidth, dpi, 96));
  EXPECT_EQ(client.cy, MulDiv(kVoiceViewHeight, dpi, 96));
  EXPECT_EQ(win32::windowText(view.control(voices::kStatus)), voices::kNeedsVirtualApu);
  view.setText(voices::kStatus, "");  // as the row has it
  checkLayout(view, kVoiceViewLayout, false, dpi);
  checkLayout(view, std::span(&kSaveStemsButton, 1), false, dpi);
  checkMeters(view, dpi);
  EXPECT_EQ(view.toolTip(view.control(voices::kMeters)), voices::kMetersTip);
  // Everything fits inside the window.
  EXPECT_LE(placeOf(view.control(voices::kMeters)).bottom, placeOf(view.control(voices::kStatus)).top);
  EXPECT_LE(placeOf(view.control(voices::kSaveStems)).right, client.cx);
  EXPECT_LE(placeOf(view.control(voices::kSaveState)).bottom, client.cy);
  EXPECT_EQ(tabOrder(top),
            (std::vector<HWND>{view.control(voices::kSaveWav), view.control(voices::kSaveState),
                               view.control(voices::kSaveStems)}));
}

// Moved to a monitor of another dpi, a window takes the place the system suggests and lays its
// controls out again from the table at that dpi, in a font of that dpi.
template <class Window>
void moveToDpi(Window& window, int dpi, int width, int height) {
  HWND top = window.window();
  RECT suggested{100, 80, 0, 0};
  const SIZE outer = win32::outerSize(styleOf(top), GetWindowLongW(top, GWL_EXSTYLE), MulDiv(width, dpi, 96),
                                      MulDiv(height, dpi, 96));
  suggested.right = suggested.left + outer.cx;
  suggested.bottom = suggested.top + outer.cy;
  SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(window.dpi(), dpi);
  RECT now{};
  GetWindowRect(top, &now);
  EXPECT_EQ(now.left, suggested.left);
  EXPECT_EQ(now.top, suggested.top);
  EXPECT_EQ(clientSize(top).cx, MulDiv(width, dpi, 96));
  EXPECT_EQ(clientSize(top).cy, MulDiv(height, dpi, 96));
}

TEST_F(Win32Layout, LaidOutAgainAtANewDpi) {
  win32::Form1Window window(port, clock);
  ASSERT_NE(window.window(), nullptr);
  window.show(SW_SHOWNOACTIVATE);
  const int start = window.dpi();
  const LONG font = fontHeight(window.control("Label5"));
  for (int dpi : {144, 96}) {
    SCOPED_TRACE(dpi);
    moveToDpi(window, dpi, kForm1Width, kForm1Height);
    checkLayout(window, kForm1Layout, true, dpi);
    EXPECT_EQ(fontHeight(window.control("Label5")), MulDiv(font, dpi, start));
    EXPECT_LT(fontHeight(window.control("txtUploadSpeed")), fontHeight(window.control("Label5")) + 1);
  }
  win32::FrmToPWindow panel(
      port, clock, [] { return std::string("Star Ocean"); }, nullptr);
  ShowWindow(panel.window(), SW_SHOWNOACTIVATE);
  moveToDpi(panel, 144, kFrmToPWidth, kFrmToPHeight);
  checkLayout(panel, kFrmToPLayout, false, 144);

  // The playlist's bold row font and the voice view's meters follow too.
  win32::PlaylistWindow playlist(
      clock, [](const player::PlaylistEntry&, double, double) {}, nullptr);
  playlist.show();
  win32::VoiceWindow view(nullptr, {}, {});
  view.show();
  for (int dpi : {144, 96}) {
    SCOPED_TRACE(dpi);
    moveToDpi(playlist, dpi, kPlaylistWidth, kPlaylistHeight);
    const std::string_view disabled[] = {
        playlist_window::kPrevious,       playlist_window::kNext,           playlist_window::kVoices,
        playlist_window::kPosition,       playlist_window::kTagBoxNames[0], playlist_window::kTagBoxNames[1],
        playlist_window::kTagBoxNames[2], playlist_window::kTagBoxNames[3], playlist_window::kSaveTags};
    checkLayout(playlist, kPlaylistLayout, false, dpi, disabled);
    HWND list = playlist.control(playlist_window::kSongs);
    EXPECT_EQ(fontHeight(list), MulDiv(font, dpi, start));
    EXPECT_EQ(fontHeight(playlist.boldFont()), fontHeight(list));
    moveToDpi(view, dpi, kVoiceViewWidth, kVoiceViewHeight);
    view.setText(voices::kStatus, "");
    checkLayout(view, kVoiceViewLayout, false, dpi);
    checkMeters(view, dpi);
  }
}

}  // namespace
}  // namespace kantelo::testing
