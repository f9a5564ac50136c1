#pragma once
// What both Win32 windows share: UTF-8 <-> UTF-16 at the edge of the core, the controls by name,
// the dialog font, sizing a font to the texts a control will show, the message pump, and the
// program's icon.

#include <windows.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/window_layouts.h"

namespace kantelo::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// A window's text as UTF-8.
std::string windowText(HWND window);
void setWindowText(HWND window, std::string_view utf8);

// The controls of one window, each under the name the tests and the layout find it by.
class NamedControls {
 public:
  void add(std::string name, HWND control) { controls_.emplace_back(std::move(name), control); }
  // Null when there is none of that name.
  HWND find(std::string_view name) const;
  // The name, or empty for a window that is none of these.
  std::string nameOf(HWND control) const;
  const std::vector<std::pair<std::string, HWND>>& all() const { return controls_; }

 private:
  std::vector<std::pair<std::string, HWND>> controls_;
};

// The tooltips of one window's controls, each added on its first text.
class ToolTips {
 public:
  explicit ToolTips(HWND window);
  void set(HWND control, const std::string& text);
  // Empty when the control has none.
  std::string text(HWND control) const;
  // A slider's or scroll bar's notification to its window (WM_HSCROLL's or WM_VSCROLL's code):
  // while its thumb is dragged, the control's tip shows beside it at once, with every text it is
  // given, until the drag ends. Called before the notification is handled, so that the text that
  // handling gives is the one shown.
  void scrolled(HWND control, WORD code);

 private:
  void showReadout(const std::wstring& text);
  HWND window_;
  HWND tips_;
  std::vector<HWND> tipped_;
  HWND dragged_ = nullptr;
};

// One of the program's top-level windows: its class registered once by name, the window made
// hidden with a client area of width x height, and its messages to handle() from then on.
class TopLevelWindow {
 public:
  // Destroys the window if it is still there, without handle(): the derived part has gone.
  virtual ~TopLevelWindow();
  TopLevelWindow() = default;
  TopLevelWindow(const TopLevelWindow&) = delete;
  TopLevelWindow& operator=(const TopLevelWindow&) = delete;

  HWND window() const { return window_; }
  // The dots per inch the window is laid out at.
  int dpi() const { return dpi_; }

 protected:
  // The window at its monitor's dpi, width x height being its client area at 96 dpi.
  void create(const wchar_t* className, std::string_view title, int width, int height);
  // Makes the rows' controls (see buildControls) and keeps the rows, so that a move to a monitor
  // of another dpi places them again from the table at the new dpi.
  void layOut(std::span<const LayoutRow> rows, NamedControls& controls, SliderMinimum sliders);
  virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // After a move to a monitor of another dpi (from oldDpi to dpi()) has placed the table's controls
  // again: whatever else the window sizes or draws by the dpi follows here.
  virtual void dpiChanged(int /*oldDpi*/) {}
  // WM_CTLCOLORSTATIC's answer: labels, frames and options on the window's face colour.
  static LRESULT faceColours(WPARAM dc, COLORREF text = GetSysColor(COLOR_BTNTEXT));
  // Lowers the control's font until every one of texts fits the room it leaves its text; the
  // window keeps the font.
  void fitFont(HWND control, const std::vector<std::string>& texts);

  HWND window_ = nullptr;

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // WM_DPICHANGED: the controls placed and their fonts made again at dpi, the window at the place
  // the system suggests.
  void changeDpi(int dpi, const RECT& suggested);
  void fit(HWND control, const std::vector<std::string>& texts);
  int dpi_ = 96;
  std::vector<std::span<const LayoutRow>> rows_;  // every table laid out, placed again at a new dpi
  NamedControls* controls_ = nullptr;
  std::vector<std::pair<HWND, std::vector<std::string>>> fitted_;
  std::vector<HFONT> fonts_;
};

// The screen's dots per inch, and a window's: its monitor's where the system tells (Windows 10
// 1607 on), else the screen's.
int screenDpi();
int windowDpi(HWND window);
// A length designed at 96 dpi, at dpi.
inline int scaled(int length, int dpi) {
  return MulDiv(length, dpi, 96);
}

// The font the windows were designed with: the desktop's message font, at its size for dpi (the
// screen's by default). The fonts live as long as the program.
HFONT dialogFont(int dpi = 0);
// A copy of `font` lowered in half points (not below 5 pt) until every one of texts fits the room
// the control leaves its text; the caller owns it. Null when the font already fits.
HFONT fittedFont(HWND control, HFONT font, const std::vector<std::wstring>& texts, int room);
// Width and height of a text in the control's font.
SIZE textExtent(HWND control, std::wstring_view text);

// Creates a child control at a place in pixels (right and bottom being its size), in the dialog
// font at the parent's dpi.
HWND createControl(HWND parent, const wchar_t* className, std::string_view text, DWORD style, RECT place,
                   int id, DWORD exStyle = 0);

// A top-level window's outer size for a client area of width x height.
SIZE outerSize(DWORD style, DWORD exStyle, int width, int height);

// Processes the pending messages once, as the dialog manager would (Tab, Esc, Enter); a quit that
// arrives is put back for the main loop.
void pumpMessages();
// The main loop: until WM_QUIT; returns its code.
int runMessageLoop();
// One message through the dialog manager of its top-level window, else dispatched.
void dispatch(MSG& message);

// The program's icon at a size (16, 32 or 48 pixels), drawn once.
HICON programIcon(int size);

}  // namespace kantelo::win32
