/*
 * Builds the sound driver panel's window from a layout table and links its controls to the
 * presenter. Clicks, preset picks and slider moves arrive in handle() as window messages and go on
 * to the presenter under the control's name; the poll timer, which the presenter starts and stops
 * through setPollTimer(), comes back to it as pollTick(). The Fast Forward button is subclassed,
 * because it needs press and release rather than a finished click. The factory at the end gives
 * DriverPanel one callback that makes the window and one that measures the main window and its
 * monitor.
 */
#include "win32/frm_to_p_window.h"

#include <commctrl.h>

#include "win32/control_factory.h"

namespace kantelo::win32 {

FrmToPWindow::FrmToPWindow(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameTag,
                           MessageDisplay display)
    : display_(std::move(display)), presenter_(port, clock, *this, std::move(gameTag)) {
  if (!display_) {
    // Captures this rather than the handle, as create() has yet to make the window the message box
    // belongs to.
    display_ = [this](const std::string& title, const std::string& text) {
      MessageBoxW(window_, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
    };
  }
  create(L"KanteloFrmToP", panelTitle(), kFrmToPWidth, kFrmToPHeight);
  layOut(kFrmToPLayout, namedControls_, SliderMinimum::Top);
  toolTips_ = std::make_unique<ToolTips>(window_);
  HWND volume = control(frm_to_p::kVolumeLabel);
  // The low bits of a static control's style are a number, not flags, so the old kind is cleared
  // first: SS_RIGHT (2) or-ed with SS_CENTER (1) would give 3, which is SS_ICON.
  SetWindowLongW(volume, GWL_STYLE, (GetWindowLongW(volume, GWL_STYLE) & ~SS_TYPEMASK) | SS_CENTER);
  for (const auto& [label, text] : frm_to_p::kWidestTexts) fitFont(control(label), {std::string(text)});
  // Fast Forward answers press and release of any mouse button.
  SetWindowSubclass(control(frm_to_p::kFastForward), fastForwardProc, 0, reinterpret_cast<DWORD_PTR>(this));
  // Comes last, since the presenter can call back into this view and needs the window and its
  // named controls in place.
  presenter_.opened();
}

ScreenRect FrmToPWindow::frame() const {
  RECT r{};
  GetWindowRect(window_, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void FrmToPWindow::moveTo(int x, int y) {
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FrmToPWindow::command(HWND from, WORD code) {
  if (from != control(frm_to_p::kPresets)) {
    if (code == BN_CLICKED) presenter_.clicked(controlName(from));
    return;
  }
  // Only a pick from the list applies a preset.
  if (code != CBN_SELCHANGE) return;
  const auto i = SendMessageW(from, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected.
  if (i < 0) return;
  // One character more than the text, for the terminator CB_GETLBTEXT writes. Its return value
  // leaves the terminator out, so a five-letter item gets a buffer of 6 and is cut back to 5.
  std::wstring item(static_cast<std::size_t>(SendMessageW(from, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
  item.resize(
      static_cast<std::size_t>(SendMessageW(from, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
  presenter_.presetPicked(narrow(item));
}

void FrmToPWindow::scrolled(HWND from, WORD code) {
  const std::string name = controlName(from);
  // A slider has moved itself; the volume's scroll bar moves only when the setting is shown.
  if (name != frm_to_p::kSliders[index(Setting::Volume)]) {
    presenter_.valueChanged(name, controlValue(from));
  } else if (const auto move = scrollMove(from, code, layoutPageStep(kFrmToPLayout, name))) {
    presenter_.valueChanged(name, move->position);
  }
}

void FrmToPWindow::setPollTimer(int periodMs) {
  // Zero or less stops the timer. SetTimer with the same window and id replaces a running timer,
  // so a new period needs no KillTimer first.
  pollRunning_ = periodMs > 0;
  if (pollRunning_) {
    SetTimer(window_, kPollTimer, static_cast<UINT>(periodMs), nullptr);
  } else {
    KillTimer(window_, kPollTimer);
  }
}

LRESULT CALLBACK FrmToPWindow::fastForwardProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<FrmToPWindow*>(data);
  switch (message) {
    case WM_LBUTTONDOWN:
    // The button class asks for double clicks, so the second of two quick left presses comes as
    // this message in place of a button-down and has to count as a press too.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      self->presenter_.fastForward(true);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      self->presenter_.fastForward(false);
      break;
    default:
      break;
  }
  // The button still gets each message, so it draws its pressed state and sends its own
  // notifications.
  return DefSubclassProc(button, message, wParam, lParam);
}

LRESULT FrmToPWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      if (lParam) command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) presenter_.pollTick();
      return 0;
    case WM_CTLCOLORSTATIC: {
      // Why the last sequence stopped, in red (RGB takes the low byte of each).
      constexpr unsigned red = frm_to_p::kStatusColour;
      return reinterpret_cast<HWND>(lParam) == control(frm_to_p::kStatus)
                 ? faceColours(wParam, RGB(red >> 16, red >> 8, red))
                 : faceColours(wParam);
    }
    case WM_CLOSE:
      // Closing the panel hides it; it goes with the main window.
      ShowWindow(window_, SW_HIDE);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kPollTimer);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

std::unique_ptr<DriverPanel> win32DriverPanel(ApuPortLibrary& port, Clock& clock,
                                              std::function<std::string()> gameTag, HWND beside,
                                              std::function<MessageDisplay()> display) {
  // port and clock are held by reference and must outlive the panel's use of this callback;
  // gameTag and display are copied. display() runs for each window made, and an empty result
  // selects the message box.
  return std::make_unique<DriverPanel>(
      [&port, &clock, gameTag, display] {
        return std::make_unique<FrmToPWindow>(port, clock, gameTag, display());
      },
      [beside]() -> std::optional<DriverPanel::Beside> {
        if (!beside) return std::nullopt;
        RECT m{};
        GetWindowRect(beside, &m);
        MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
        GetMonitorInfoW(MonitorFromWindow(beside, MONITOR_DEFAULTTONEAREST), &monitor);
        // The work area leaves out the taskbar. Both rectangles change from edges to position and
        // size: left 100 and right 740 give a width of 640.
        const RECT& room = monitor.rcWork;
        return DriverPanel::Beside{{m.left, m.top, m.right - m.left, m.bottom - m.top},
                                   {room.left, room.top, room.right - room.left, room.bottom - room.top}};
      });
}

}  // namespace kantelo::win32
