#include "win32/form1_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

#include "base/text_format.h"
#include "player/fade.h"
#include "win32/control_factory.h"
#include "win32/frm_to_p_window.h"
#include "win32/playlist_window.h"
#include "win32/voice_window.h"

namespace kantelo::win32 {

namespace {

// The load of a drop runs after the drop has been answered, so the program the files came from is
// not kept waiting for the whole upload.
constexpr UINT kRunDrop = WM_APP + 1;

// Esc as the keyboard has it now, without processing any message.
bool escapeKeyDown() {
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

}  // namespace

// Text1 as the script runner sees it: a multi-line edit control keeps CR LF line ends, so its text
// and selections carry over position for position.
class Form1Window::ScriptBoxView final : public ScriptBox {
 public:
  explicit ScriptBoxView(HWND edit) : edit_(edit) {}
  std::string text() const override {
    std::string text;
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(edit_, wide.data(), static_cast<int>(wide.size()))));
    // One byte per character, so positions carry over; a script is plain ASCII and anything else
    // only has to stay unequal to it.
    for (wchar_t c : wide) text += c < 128 ? static_cast<char>(c) : '?';
    return text;
  }
  void select(int start, int length) override {
    const int size = GetWindowTextLengthW(edit_);
    const int from = std::clamp(start, 0, size);
    const int to = std::clamp(start + length, from, size);
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
    // A run does not return to the message loop while it waits: paint now, so the line shows.
    UpdateWindow(edit_);
  }
  bool cancelRequested() override { return escapeKeyDown(); }

 private:
  HWND edit_;
};

Form1Window::Form1Window(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad)
    : port_(port), clock_(clock), messageDisplay_([this](const std::string& title, const std::string& text) {
        MessageBoxW(window_, widen(text).c_str(), widen(title).c_str(), MB_OK);
      }) {
  static const bool common = [] {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)common;
  create(L"KanteloForm1", kForm1Title, kForm1Width, kForm1Height);
  toolTips_ = std::make_unique<ToolTips>(window_);
  layOut(kForm1Layout, controls_, SliderMinimum::Bottom);
  layOut({&kVoicesButton, 1}, controls_, SliderMinimum::Bottom);
  layOut({&kPlaylistButton, 1}, controls_, SliderMinimum::Bottom);
  layOut({&kVerifyUploadBox, 1}, controls_, SliderMinimum::Bottom);
  // Each poke box filters its keys; Enter reaches it past the dialog manager.
  for (std::size_t i = 0; i < form1::kPokeBoxes.size(); ++i)
    SetWindowSubclass(named(form1::kPokeBoxes[i]), pokeBoxProc, i, reinterpret_cast<DWORD_PTR>(this));
  fitFont(named(form1::kRate), form1::kRateTexts);
  fitFont(named(form1::kStatus), form1::kStatusTexts);
  scriptBox_ = std::make_unique<ScriptBoxView>(named("Text1"));
  driverPanel_ = win32DriverPanel(
      port, clock, [this] { return presenter_->gameTag(); }, window_, [this] { return panelDisplay_; });
  presenter_ = std::make_unique<MainPresenter>(port, clock, static_cast<MainWindowView&>(*this),
                                               *driverPanel_, makeLoad);
  DragAcceptFiles(window_, TRUE);
  presenter_->windowLoaded();
  SetTimer(window_, kMeterTimer, kMeterMilliseconds, nullptr);
}

Form1Window::~Form1Window() {
  driverPanel_->closeDriverPanel();
  playlistWindow_.reset();
  if (IsWindow(window_)) {
    quitOnClose_ = false;
    DestroyWindow(window_);
  }
}

void Form1Window::setMessageDisplay(const MessageDisplay& display) {
  messageDisplay_ = display;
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

void Form1Window::showVoiceWindow() {
  voiceWindow().show();
}

PlaylistWindow& Form1Window::playlistWindow() {
  if (!playlistWindow_) {
    playlistWindow_ = std::make_unique<PlaylistWindow>(
        clock_,
        [this](const player::PlaylistEntry& e, double length, double fade) {
          if (e.bytes)
            presenter_->commands().loadSong(*e.bytes, e.name);
          else
            presenter_->commands().loadSong(textFromPath(e.path));
          player::fadeAtEnd(port_, length, fade);
        },
        [this] { showVoiceWindow(); },
        PlaylistHooks{[this](double length, double fade) { player::fadeAtEnd(port_, length, fade); },
                      [this] { return presenter_->state().EchoClearMode; }});
  }
  return *playlistWindow_;
}

void Form1Window::show(int how) {
  ShowWindow(window_, how);
  UpdateWindow(window_);
  SetFocus(named(form1::kPokeBoxes[0]));
}

HWND Form1Window::named(std::string_view control) const {
  return controls_.find(control);
}

void Form1Window::command(HWND control, WORD code) {
  const std::string name = controls_.nameOf(control);
  if (name == "Text1") {
    if (code == EN_CHANGE) presenter_->scriptChanged(*scriptBox_);
    return;
  }
  if (code != BN_CLICKED) return;
  if (name == kVoicesButton.name) {
    showVoiceWindow();
    return;
  }
  MainPresenter& p = *presenter_;
  const std::pair<std::string_view, void (MainPresenter::*)()> clicks[] = {
      {form1::kReset, &MainPresenter::resetClicked},
      {form1::kLoad, &MainPresenter::loadClicked},
      {form1::kLoadPrevious, &MainPresenter::loadPreviousClicked},
      {form1::kGetVol, &MainPresenter::getVolClicked},
      {form1::kHide, &MainPresenter::hideClicked},
      {form1::kInitialize, &MainPresenter::initializeClicked},
      {form1::kVerifyUpload, &MainPresenter::verifyUploadClicked}};
  for (const auto& [button, click] : clicks) {
    if (name == button) (p.*click)();
  }
  if (name == kPlaylistButton.name) playlistWindow().show();
  for (std::size_t i = 0; i < form1::kEchoOptions.size(); ++i) {
    if (name == form1::kEchoOptions[i].name) p.echoOptionClicked(i);
  }
}

void Form1Window::setText(std::string_view control, const std::string& text) {
  HWND w = named(control);
  wchar_t kind[16] = {};
  GetClassNameW(w, kind, 16);
  if (lstrcmpiW(kind, WC_STATICW) == 0) {
    setLabelText(w, text);
    return;
  }
  setWindowText(w, text);
  // An edit box shows its text from its start, as a long one is cut at its end.
  if (lstrcmpiW(kind, WC_EDITW) == 0) SendMessageW(w, EM_SETSEL, 0, 0);
}

void Form1Window::setToolTip(std::string_view control, const std::string& text) {
  toolTips_->set(named(control), text);
}

void Form1Window::setEnabled(std::string_view control, bool enabled) {
  EnableWindow(named(control), enabled);
}

void Form1Window::setVisible(std::string_view control, bool visible) {
  ShowWindow(named(control), visible ? SW_SHOW : SW_HIDE);
}

void Form1Window::setChecked(std::string_view control, bool checked) {
  HWND b = named(control);
  SendMessageW(b, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Tab reaches a group of options at its chosen one.
  if ((GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
    const LONG style = GetWindowLongW(b, GWL_STYLE);
    SetWindowLongW(b, GWL_STYLE, checked ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
}

bool Form1Window::isChecked(std::string_view control) const {
  return SendMessageW(named(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Form1Window::setValue(std::string_view control, int value) {
  if (control == form1::kProgress) {
    paintProgress(value);
  } else {
    setControlValue(named(control), value);
  }
}

int Form1Window::value(std::string_view control) const {
  return controlValue(named(control));
}

std::string Form1Window::focusedControl() const {
  return controls_.nameOf(GetFocus());
}

void Form1Window::setFocus(std::string_view control) {
  SetFocus(named(control));
}

void Form1Window::setTimer(std::string_view, int periodMs) {
  monitorActive_ = periodMs > 0;
  if (monitorActive_) {
    SetTimer(window_, kMonitorTimer, static_cast<UINT>(periodMs), nullptr);
  } else {
    KillTimer(window_, kMonitorTimer);
  }
}

void Form1Window::showMessage(const std::string& title, const std::string& text) {
  messageDisplay_(title, text);
}

void Form1Window::yield() {
  pumpMessages();
}

std::optional<std::string> Form1Window::chooseSpcFile() {
  std::wstring file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = kSpcFilter;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  std::optional<std::string> chosen;
  if (GetOpenFileNameW(&dialog)) chosen = narrow(file.c_str());
  return chosen;
}

void Form1Window::scrollMonitor(WORD code) {
  const auto move =
      scrollMove(named(form1::kMonitorPeriod), code, layoutPageStep(kForm1Layout, form1::kMonitorPeriod));
  if (!move) return;
  // The period changes when the drag has ended, not at every step of it.
  if (move->dragging) {
    presenter_->monitorPeriodDragged(move->position);
  } else {
    presenter_->monitorPeriodChanged(move->position);
  }
}

void Form1Window::paintProgress(int value) {
  // The load moves the bar 256 times; drawing each step costs a Wine window far more than the
  // upload itself, so the bar is drawn at most every kProgressPaintMs, and once more after the
  // last step.
  SendMessageW(named(form1::kProgress), WM_SETREDRAW, FALSE, 0);
  SendMessageW(named(form1::kProgress), PBM_SETPOS, static_cast<WPARAM>(value), 0);
  SendMessageW(named(form1::kProgress), WM_SETREDRAW, TRUE, 0);
  const DWORD now = GetTickCount();
  if (now - progressPaintedAt_ >= kProgressPaintMs) {
    progressPaintedAt_ = now;
    InvalidateRect(named(form1::kProgress), nullptr, TRUE);
  } else {
    SetTimer(window_, kProgressTimer, kProgressPaintMs, nullptr);
  }
}

void Form1Window::dropped(HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> paths;
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(narrow(path));
  }
  DragFinish(drop);
  pendingDrop_ = std::move(paths);
  PostMessageW(window_, kRunDrop, 0, 0);
}

LRESULT CALLBACK Form1Window::pokeBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR data) {
  auto* self = reinterpret_cast<Form1Window*>(data);
  if (message == WM_GETDLGCODE && lParam) {
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
      return DefSubclassProc(box, message, wParam, lParam) | DLGC_WANTALLKEYS;
  }
  if (message == WM_CHAR) {
    // Only what types a character goes through the filter; editing keys and shortcuts arrive as
    // other control characters and pass.
    const int typed = static_cast<int>(wParam);
    constexpr int kEnter = 13;
    constexpr int kBackspace = 8;
    if (typed == kEnter || typed == kBackspace || (typed >= 32 && typed != 127)) {
      const int passed = self->presenter_->pokeKey(static_cast<std::size_t>(id), windowText(box), typed);
      if (passed == 0 || typed == kEnter) return 0;
      wParam = static_cast<WPARAM>(passed);
    }
  }
  return DefSubclassProc(box, message, wParam, lParam);
}

LRESULT Form1Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
        // Esc, through the dialog manager: it stops a running soak check.
        if (presenter_) presenter_->escapePressed();
        return 0;
      }
      if (presenter_ && lParam) command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    }
    case WM_HSCROLL:
      toolTips_->scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      if (reinterpret_cast<HWND>(lParam) == named(form1::kMonitorPeriod)) scrollMonitor(LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      toolTips_->scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      for (std::size_t i = 0; i < form1::kVolumeSliders.size(); ++i) {
        if (reinterpret_cast<HWND>(lParam) == named(form1::kVolumeSliders[i])) presenter_->volumeChanged(i);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kMeterTimer) {
        presenter_->meterTick();
      } else if (wParam == kMonitorTimer) {
        presenter_->monitorTick();
      } else if (wParam == kProgressTimer) {
        KillTimer(window_, kProgressTimer);
        progressPaintedAt_ = GetTickCount();
        InvalidateRect(named(form1::kProgress), nullptr, TRUE);
      }
      return 0;
    case WM_DROPFILES:
      dropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kRunDrop: {
      const std::vector<std::string> paths = std::move(pendingDrop_);
      pendingDrop_.clear();
      // A folder or an archive opens as a playlist; a song loads as before.
      if (!paths.empty() && opensAsPlaylist(pathFromText(paths.front()))) {
        playlistWindow().presenter().open(pathFromText(paths.front()));
        playlistWindow().show();
      } else if (!paths.empty()) {
        presenter_->filesDropped(paths);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      return faceColours(wParam);
    case WM_CLOSE:
      presenter_->windowClosed();
      driverPanel_->closeDriverPanel();
      if (voiceWindow_) ShowWindow(voiceWindow_->window(), SW_HIDE);
      if (playlistWindow_) ShowWindow(playlistWindow_->window(), SW_HIDE);
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kMeterTimer);
      KillTimer(window_, kMonitorTimer);
      KillTimer(window_, kProgressTimer);
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace kantelo::win32
