/*
 * Builds the main window from layout rows and carries events and answers between its controls and
 * the presenter. Notifications arrive in handle(), which passes them to presenter_, by control
 * name where a control is concerned; the presenter answers through the view methods, which run a
 * timer, ask for a file or open the other windows. The voice and playlist windows are made on
 * first use and reach the presenter through callbacks that capture this window, so the order in
 * which these objects are made and destroyed matters. Dropped files wait in pendingDrop_ until a
 * posted message hands them over.
 */
#include "win32/form1_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <utility>

#include "win32/control_factory.h"
#include "win32/frm_to_p_window.h"
#include "win32/playlist_window.h"
#include "win32/poke_box.h"
#include "win32/voice_window.h"

namespace kantelo::win32 {

namespace {

// The load of a drop runs after the drop has been answered, so the program the files came from is
// not kept waiting for the whole upload.
constexpr UINT kRunDrop = WM_APP + 1;

}  // namespace

Form1Window::Form1Window(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad)
    : port_(port), clock_(clock), messageDisplay_([this](const std::string& title, const std::string& text) {
        MessageBoxW(window_, widen(text).c_str(), widen(title).c_str(), MB_OK);
      }) {
  create(L"KanteloForm1", kForm1Title, kForm1Width, kForm1Height);
  toolTips_ = std::make_unique<ToolTips>(window_);
  layOut(kForm1Layout, namedControls_, SliderMinimum::Bottom);
  // A single button goes in as a span of one row. The base class keeps the span and not a copy, so
  // the row must outlive the window.
  layOut({&kVoicesButton, 1}, namedControls_, SliderMinimum::Bottom);
  layOut({&kPlaylistButton, 1}, namedControls_, SliderMinimum::Bottom);
  layOut({&kVerifyUploadBox, 1}, namedControls_, SliderMinimum::Bottom);
  for (std::size_t i = 0; i < form1::kPokeBoxes.size(); ++i) {
    // The filter is installed before presenter_ exists; that works because the lambda looks
    // presenter_ up only when a key arrives. It holds its own copy of i, the box's index.
    filterPokeKeys(control(form1::kPokeBoxes[i]), [this, i](const std::string& text, int code) {
      return presenter_->pokeKey(i, text, code);
    });
  }
  fitFont(control(form1::kRate), form1::kRateTexts);
  fitFont(control(form1::kStatus), form1::kStatusTexts);
  scriptBox_ = std::make_unique<Win32ScriptBox>(control("Text1"));
  driverPanel_ = win32DriverPanel(
      port, clock, [this] { return presenter_->gameTag(); }, window_, [this] { return panelDisplay_; });
  presenter_ = std::make_unique<MainPresenter>(port, clock, static_cast<MainWindowView&>(*this),
                                               *driverPanel_, makeLoad);
  DragAcceptFiles(window_, TRUE);
  // Comes after the controls, the script box and the presenter are in place, since the presenter
  // may call back into the view from here. The meter timer starts last because its tick uses
  // presenter_ without a null check.
  presenter_->windowLoaded();
  SetTimer(window_, kMeterTimer, kMeterMilliseconds, nullptr);
}

Form1Window::~Form1Window() {
  driverPanel_->closeDriverPanel();
  // Members are destroyed in reverse order of declaration, which would leave this window alive
  // after presenter_, to which its callbacks lead. Resetting it here lets it go first.
  playlistWindow_.reset();
  if (IsWindow(window_)) {
    // Destroying the window here still sends WM_DESTROY through handle(), so the timers are
    // stopped; clearing the flag keeps that from ending the message loop.
    quitOnClose_ = false;
    DestroyWindow(window_);
  }
}

void Form1Window::setMessageDisplay(const MessageDisplay& display) {
  messageDisplay_ = display;
  // The driver panel was given a lambda that returns this member, so a display set after
  // construction still reaches it.
  panelDisplay_ = display;
}

FrmToPWindow* Form1Window::driverPanelWindow() const {
  return static_cast<FrmToPWindow*>(driverPanel_->window());
}

VoiceWindow& Form1Window::voiceWindow() {
  if (!voiceWindow_) {
    // Only a virtual APU lets the view look inside; the hardware's library leaves it saying so.
    voiceWindow_ = std::make_unique<VoiceWindow>(
        dynamic_cast<ApuInspector*>(&port_), [this] { return presenter_->commands().lastSong(); },
        [this] { return presenter_->state().EchoClearMode; });
  }
  return *voiceWindow_;
}

PlaylistWindow& Form1Window::playlistWindow() {
  if (!playlistWindow_) {
    playlistWindow_ = std::make_unique<PlaylistWindow>(
        clock_,
        [this](const player::PlaylistEntry& e, double length, double fade) {
          presenter_->commands().playEntry(e, length, fade);
        },
        [this] { showVoiceView(); },
        PlaylistHooks{[this](double length, double fade) { presenter_->commands().fadeAt(length, fade); },
                      [this] { return presenter_->state().EchoClearMode; }});
  }
  return *playlistWindow_;
}

void Form1Window::show(int how) {
  ShowWindow(window_, how);
  UpdateWindow(window_);
  SetFocus(control(form1::kPokeBoxes[0]));
}

void Form1Window::command(HWND from, WORD code) {
  const std::string name = controlName(from);
  if (name == "Text1" && code == EN_CHANGE) presenter_->scriptChanged(*scriptBox_);
  if (code == BN_CLICKED) presenter_->clicked(name);
}

void Form1Window::setTimer(std::string_view, int periodMs) {
  monitorActive_ = periodMs > 0;
  if (monitorActive_) {
    // SetTimer with an id already in use replaces that timer, so a new period takes effect without
    // stopping the old one first.
    SetTimer(window_, kMonitorTimer, static_cast<UINT>(periodMs), nullptr);
  } else {
    KillTimer(window_, kMonitorTimer);
  }
}

std::optional<std::string> Form1Window::chooseFile(const form1::FileFilter& filter) {
  // The dialog takes the caption and the pattern, each ended by a null, then one more.
  const std::wstring filters = widen(filter.caption) + L'\0' + widen(filter.pattern) + L'\0';
  std::wstring file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filters.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  std::optional<std::string> chosen;
  // Converting from c_str() stops at the first null; the string itself is always 32768 characters
  // long.
  if (GetOpenFileNameW(&dialog)) chosen = narrow(file.c_str());
  return chosen;
}

void Form1Window::showPlaylist() {
  playlistWindow().show();
}

void Form1Window::showVoiceView() {
  voiceWindow().show();
}

void Form1Window::openPlaylist(const std::filesystem::path& path) {
  playlistWindow().presenter().open(path);
  playlistWindow().show();
}

void Form1Window::scrollMonitor(WORD code) {
  const auto move =
      scrollMove(control(form1::kMonitorPeriod), code, layoutPageStep(kForm1Layout, form1::kMonitorPeriod));
  if (!move) return;
  // The period changes when the drag has ended, not at every step of it.
  if (move->dragging) {
    presenter_->monitorPeriodDragged(move->position);
  } else {
    presenter_->valueChanged(form1::kMonitorPeriod, move->position);
  }
}

void Form1Window::dropped(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> paths;
  for (UINT i = 0; i < count; ++i) {
    // The length returned leaves out the closing null, hence the + 1. For a path of 8 characters
    // the buffer holds 9, and the resize to the second call's result cuts it back to 8.
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(narrow(path));
  }
  // Frees the drop's memory, so the paths have to be copied out before this.
  DragFinish(drop);
  pendingDrop_ = std::move(paths);
  PostMessageW(window_, kRunDrop, 0, 0);
}

LRESULT Form1Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
        // Esc, through the dialog manager: it stops a running soak check.
        if (presenter_) presenter_->escapePressed();
        return 0;
      }
      // Controls can send notifications while the constructor is still laying them out, before
      // presenter_ is set. A zero lParam means that no control sent the command.
      if (presenter_ && lParam) command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    }
    case WM_HSCROLL:
      toolTips_->scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      if (reinterpret_cast<HWND>(lParam) == control(form1::kMonitorPeriod)) scrollMonitor(LOWORD(wParam));
      return 0;
    case WM_VSCROLL: {
      const auto slider = reinterpret_cast<HWND>(lParam);
      toolTips_->scrolled(slider, LOWORD(wParam));
      // These sliders report their value on every notification, during a drag too, unlike the
      // monitor period.
      presenter_->valueChanged(controlName(slider), controlValue(slider));
      return 0;
    }
    case WM_TIMER:
      if (wParam == kMeterTimer) {
        presenter_->meterTick();
      } else if (wParam == kMonitorTimer) {
        presenter_->monitorTick();
      }
      return 0;
    case WM_DROPFILES:
      dropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kRunDrop:
      // The member is emptied before the presenter starts, so a drop that arrives while messages
      // are pumped during the load fills a fresh list.
      presenter_->filesDropped(std::exchange(pendingDrop_, {}));
      return 0;
    case WM_CTLCOLORSTATIC:
      return faceColours(wParam);
    case WM_CLOSE:
      presenter_->windowClosed();
      driverPanel_->closeDriverPanel();
      // Only hidden, and only if already made: the object stays until this one is destroyed.
      // Testing the pointer avoids creating a window just to hide it.
      if (voiceWindow_) ShowWindow(voiceWindow_->window(), SW_HIDE);
      if (playlistWindow_) ShowWindow(playlistWindow_->window(), SW_HIDE);
      // Sends WM_DESTROY before it returns, so the timers stop and any quit is posted within this
      // call.
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kMeterTimer);
      KillTimer(window_, kMonitorTimer);
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace kantelo::win32
