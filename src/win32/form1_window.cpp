#include "win32/form1_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

#include "spc/prepare_image.h"
#include "win32/frm_to_p_window.h"

namespace kantelo::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"KanteloForm1";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The load of a drop runs after the drop has been answered, so the program the files came from is
// not kept waiting for the whole upload.
constexpr UINT kRunDrop = WM_APP + 1;

constexpr int kPortRowTop[4] = {24, 48, 72, 96};
constexpr const char* kPortAddress[4] = {"$2140", "$2141", "$2142", "$2143"};
constexpr const char* kPortLabelName[4] = {"Label2", "Label3", "Label1", "Label4"};

// The widest texts the status boxes show (see the Qt window).
const std::vector<std::wstring> kStatusTexts = {
    L"Time to Upload: 0.08888888 seconds", L"18.88888  seconds to go.",  L"Parallel port check stopped.",
    L"Parallel port Initialized.",         L"Get Vol: no file read yet", L"No sound device found"};
const std::vector<std::wstring> kRateTexts = {L"8888888 B/s"};

constexpr RECT at(int x, int y, int width, int height) {
  return RECT{x, y, width, height};  // left, top, then the size, as CreateWindowEx takes them
}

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
    : messageDisplay_([this](const std::string& title, const std::string& text) {
        MessageBoxW(window_, widen(text).c_str(), widen(title).c_str(), MB_OK);
      }) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = programIcon(32);
    wc.hIconSm = programIcon(16);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  const SIZE outer = outerSize(kWindowStyle, 0, 569, 324);
  window_ = CreateWindowExW(0, kWindowClass, L"Kantelo Win", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  commands_ = std::make_unique<MainCommands>(port, clock, state_, *this, *this,
                                             makeLoad(port, *this, *this, state_, clock));
  driverPanel_ = std::make_unique<DriverPanel>(
      port, clock, [this] { return gameCaption(); }, window_);
  buildControls();
  DragAcceptFiles(window_, TRUE);
  windowLoaded();
  SetTimer(window_, kMeterTimer, 100, nullptr);
}

Form1Window::~Form1Window() {
  driverPanel_->close();
  if (IsWindow(window_)) {
    quitOnClose_ = false;
    DestroyWindow(window_);
  }
  for (HFONT f : fonts_) DeleteObject(f);
}

void Form1Window::setMessageDisplay(const MessageDisplay& display) {
  messageDisplay_ = display;
  driverPanel_->setMessageDisplay(display);
}

void Form1Window::show(int how) {
  ShowWindow(window_, how);
  UpdateWindow(window_);
  SetFocus(pokeBoxes_[0]);
}

HWND Form1Window::add(std::string name, const wchar_t* className, std::string_view text, DWORD style,
                      RECT place, std::function<void(WORD)> onCommand, DWORD exStyle) {
  const int id = nextId_++;
  HWND control = createControl(window_, className, text, style, place, id, exStyle);
  if (onCommand) onCommand_[id] = std::move(onCommand);
  controls_.add(std::move(name), control);
  return control;
}

HWND Form1Window::label(std::string name, std::string_view text, POINT where, DWORD style) {
  HWND l = add(std::move(name), WC_STATICW, text, SS_LEFT | SS_NOPREFIX | style, at(where.x, where.y, 1, 1));
  sizeLabel(l, text);
  return l;
}

void Form1Window::sizeLabel(HWND l, std::string_view caption) {
  // Sized to its text, and to the border of a tag label, before the text goes in: the label is
  // then drawn once, whole, at its new size.
  const std::wstring text = widen(caption);
  SIZE size = textExtent(l, text.empty() ? L" " : text);
  if (text.empty()) size.cx = 0;
  const int border = (GetWindowLongW(l, GWL_STYLE) & SS_SUNKEN) ? 2 : 0;
  SetWindowPos(l, nullptr, 0, 0, size.cx + 2 * border, size.cy + 2 * border, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowTextW(l, text.c_str());
  InvalidateRect(l, nullptr, TRUE);
}

void Form1Window::buildControls() {
  toolTips_ = CreateWindowExW(
      WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 400);

  image_ = add("Image1", WC_STATICW, "", SS_ICON | SS_REALSIZECONTROL, at(0, 0, 32, 32));
  SendMessageW(image_, STM_SETICON, reinterpret_cast<WPARAM>(programIcon(32)), 0);

  // Port panel: each poke box filters its keys; Enter reaches it past the dialog manager.
  for (int i = 0; i < 4; ++i) {
    label(kPortLabelName[i], kPortAddress[i], {40, kPortRowTop[i] + 8});
    pokeBoxes_[i] = add("txtIn" + std::to_string(i), WC_EDITW, "", WS_TABSTOP | ES_AUTOHSCROLL,
                        at(80, kPortRowTop[i], 41, 25), {}, WS_EX_CLIENTEDGE);
    SendMessageW(pokeBoxes_[i], EM_SETLIMITTEXT, 2, 0);
    SetWindowSubclass(pokeBoxes_[i], pokeBoxProc, static_cast<UINT_PTR>(i),
                      reinterpret_cast<DWORD_PTR>(this));
    monitorBoxes_[i] = add("txtOut" + std::to_string(i), WC_EDITW, "", WS_TABSTOP | ES_AUTOHSCROLL,
                           at(120, kPortRowTop[i], 41, 25), {}, WS_EX_CLIENTEDGE);
  }
  monitorScroll_ = add("HScroll1", WC_SCROLLBARW, "", SBS_HORZ, at(192, 24, 209, 17));
  SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_POS | SIF_PAGE, 0, 1000, 0, 0, 0};
  SetScrollInfo(monitorScroll_, SB_CTL, &range, FALSE);

  // Load row and progress
  resetButton_ = add("cmdReset", WC_BUTTONW, "Reset APU", WS_TABSTOP | BS_PUSHBUTTON, at(168, 96, 65, 25),
                     [this](WORD code) {
                       if (code == BN_CLICKED) commands_->resetApu();
                     });
  loadButton_ = add("cmdLoadAPU", WC_BUTTONW, "Load APU", WS_TABSTOP | BS_PUSHBUTTON, at(240, 96, 65, 25),
                    [this](WORD code) {
                      if (code == BN_CLICKED) loadFromDialog();
                    });
  loadPreviousButton_ = add("cmdLoadPrev", WC_BUTTONW, "Load Previous", WS_TABSTOP | BS_PUSHBUTTON,
                            at(312, 96, 89, 25), [this](WORD code) {
                              if (code == BN_CLICKED) commands_->loadPrevious();
                            });
  uploadProgress_ = add("apuLoad", PROGRESS_CLASSW, "", 0, at(16, 128, 385, 17));
  SendMessageW(uploadProgress_, PBM_SETRANGE32, 0, 65535);

  // Tags: every label reads "Game:" until the first load.
  label("Label5", "Game:", {24, 160});
  label("Label6", "Song:", {24, 184});
  label("Label7", "Artist:", {24, 208});
  tags_[static_cast<std::size_t>(TagLabel::Game)] = label("lblGame", "Game:", {80, 160}, SS_SUNKEN);
  tags_[static_cast<std::size_t>(TagLabel::Song)] = label("lblSong", "Game:", {80, 184}, SS_SUNKEN);
  tags_[static_cast<std::size_t>(TagLabel::Artist)] = label("lblArtist", "Game:", {80, 208}, SS_SUNKEN);

  // Status boxes, rate meter, script box
  rateBox_ = add("txtReadSpeed", WC_EDITW, "Text1", WS_TABSTOP | ES_AUTOHSCROLL, at(32, 232, 89, 19), {},
                 WS_EX_CLIENTEDGE);
  statusBox_ = add("txtUploadSpeed", WC_EDITW, "", WS_TABSTOP | ES_AUTOHSCROLL, at(128, 232, 209, 19), {},
                   WS_EX_CLIENTEDGE);
  for (auto [box, texts] : {std::pair{rateBox_, &kRateTexts}, std::pair{statusBox_, &kStatusTexts}}) {
    RECT client{};
    GetClientRect(box, &client);
    const auto margins = static_cast<DWORD>(SendMessageW(box, EM_GETMARGINS, 0, 0));
    const int room = client.right - LOWORD(margins) - HIWORD(margins) - 1;
    if (HFONT fitted = fittedFont(box, dialogFont(), *texts, room)) {
      fonts_.push_back(fitted);
      SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(fitted), FALSE);
    }
  }
  scriptEdit_ = add(
      "Text1", WC_EDITW, "", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
      at(16, 256, 193, 65),
      [this](WORD code) {
        if (code == EN_CHANGE) commands_->scriptChanged(*scriptBox_);
      },
      WS_EX_CLIENTEDGE);
  scriptBox_ = std::make_unique<ScriptBoxView>(scriptEdit_);

  // Echo-region choice. The frames go beneath their contents (a frame is no tab stop, so the tab
  // order stays the order of placing); the first option opens the group, the first slider ends it.
  HWND echoFrame = add("Frame1", WC_BUTTONW, "Echo Region Clear", BS_GROUPBOX, at(224, 256, 185, 65));
  const struct {
    const char* name;
    const char* caption;
    int x, y;
    std::int32_t mode;
  } echo[] = {{"Option1", "Yes", 16, 16, kEchoClearYes},
              {"Option2", "No", 16, 40, kEchoClearNo},
              {"Option3", "Auto", 104, 16, kEchoClearAuto}};
  for (std::size_t i = 0; i < std::size(echo); ++i) {
    echoOptions_[i] = {
        add(echo[i].name, WC_BUTTONW, echo[i].caption, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
            at(224 + echo[i].x, 256 + echo[i].y, 57, 17),
            [this, i](WORD code) {
              if (code == BN_CLICKED) chooseEcho(i);
            }),
        echo[i].mode};
  }
  SendMessageW(echoOptions_[1].button, BM_SETCHECK, BST_CHECKED, 0);
  SetWindowLongW(echoOptions_[1].button, GWL_STYLE,
                 GetWindowLongW(echoOptions_[1].button, GWL_STYLE) | WS_TABSTOP);

  // Volume overrides: drawn with the minimum ("no override") at the bottom, so the trackbar, whose
  // minimum is at the top, holds each value negated.
  HWND masterFrame = add("Frame2", WC_BUTTONW, "Master Vol", BS_GROUPBOX, at(408, 16, 73, 129));
  HWND echoVolumeFrame = add("Frame3", WC_BUTTONW, "Echo Vol", BS_GROUPBOX, at(488, 16, 73, 129));
  for (std::size_t i = 0; i < kVolumeSliders.size(); ++i) {
    const int left = (i < 2 ? 408 : 488) + (i % 2 == 0 ? 8 : 40);
    HWND s =
        add("Slider" + std::to_string(i + 1), TRACKBAR_CLASSW, "",
            WS_TABSTOP | TBS_VERT | TBS_BOTH | TBS_NOTICKS | (i == 0 ? WS_GROUP : 0), at(left, 32, 25, 105));
    SendMessageW(s, TBM_SETRANGEMIN, FALSE, -kVolumeSliders[i].maximum);
    SendMessageW(s, TBM_SETRANGEMAX, FALSE, -kNoVolumeOverrides[i]);
    SendMessageW(s, TBM_SETLINESIZE, 0, 1);
    SendMessageW(s, TBM_SETPAGESIZE, 0, 5);
    SendMessageW(s, TBM_SETPOS, TRUE, -kNoVolumeOverrides[i]);
    volumeSliders_[i] = s;
  }
  getVolButton_ = add("Command1", WC_BUTTONW, "Get Vol", WS_TABSTOP | BS_PUSHBUTTON, at(496, 296, 57, 25),
                      [this](WORD code) {
                        if (code == BN_CLICKED) getVol();
                      });

  // Soak check: Initialize stays down while the check runs.
  hideButton_ =
      add("cmdHide", WC_BUTTONW, "Hide", WS_TABSTOP | BS_PUSHBUTTON, at(416, 264, 65, 25), [this](WORD code) {
        if (code == BN_CLICKED) commands_->hide();
      });
  soakButton_ = add("Initialize", WC_BUTTONW, "Initialize", WS_TABSTOP | BS_CHECKBOX | BS_PUSHLIKE,
                    at(416, 296, 65, 25), [this](WORD code) {
                      if (code == BN_CLICKED) initializeClicked();
                    });

  for (HWND frame : {echoFrame, masterFrame, echoVolumeFrame})
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (HWND tipped : {monitorScroll_, statusBox_, image_, soakButton_, volumeSliders_[0], volumeSliders_[1],
                      volumeSliders_[2], volumeSliders_[3]}) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(tipped);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  showMonitorPeriod(0);
  for (std::size_t i = 0; i < volumeSliders_.size(); ++i) showVolumeValue(i);
}

void Form1Window::windowLoaded() {
  for (std::size_t i = 0; i < volumeSliders_.size(); ++i)
    SendMessageW(volumeSliders_[i], TBM_SETPOS, TRUE, -kNoVolumeOverrides[i]);
  for (const auto& [option, mode] : echoOptions_) {
    if (SendMessageW(option, BM_GETCHECK, 0, 0) == BST_CHECKED) {
      commands_->setEchoClearMode(mode);
      break;
    }
  }
}

void Form1Window::setToolTip(HWND control, const std::string& text) {
  const std::wstring wide = widen(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(wide.c_str());
  SendMessageW(toolTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string Form1Window::toolTip(HWND control) const {
  std::wstring text(1024, L'\0');
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(toolTips_, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
  text.resize(wcslen(text.c_str()));
  return narrow(text);
}

void Form1Window::chooseEcho(std::size_t option) {
  // Tab reaches the group at its chosen option.
  for (std::size_t i = 0; i < echoOptions_.size(); ++i) {
    HWND b = echoOptions_[i].button;
    const LONG style = GetWindowLongW(b, GWL_STYLE);
    SetWindowLongW(b, GWL_STYLE, i == option ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
  commands_->setEchoClearMode(echoOptions_[option].mode);
}

void Form1Window::loadFromDialog() {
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
  commands_->loadChosenFile(chosen);
}

void Form1Window::getVol() {
  const auto readings = commands_->getVol();
  if (!readings) {
    setStatusText("Get Vol: no file read yet");
    return;
  }
  for (std::size_t i = 0; i < volumeSliders_.size(); ++i) {
    volumeNotes_[i] = (*readings)[i].toolTip;
    SendMessageW(volumeSliders_[i], TBM_SETPOS, TRUE, -(*readings)[i].value);
    showVolumeValue(i);
  }
}

void Form1Window::showVolumeValue(std::size_t slider) {
  const int value = -static_cast<int>(SendMessageW(volumeSliders_[slider], TBM_GETPOS, 0, 0));
  // Get Vol's note on a clipped reading holds as long as the slider stays at the maximum it put there.
  if (value != kVolumeSliders[slider].maximum) volumeNotes_[slider].clear();
  std::string text = std::to_string(value);
  if (value == kNoVolumeOverrides[slider]) text += ": the file's own volume";
  if (!volumeNotes_[slider].empty()) text += "\n" + volumeNotes_[slider];
  setToolTip(volumeSliders_[slider], text);
}

void Form1Window::showMonitorPeriod(int milliseconds) {
  setToolTip(monitorScroll_, milliseconds == 0 ? std::string("Monitor period: 0 (off)")
                                               : "Monitor period: " + std::to_string(milliseconds) + " ms");
}

void Form1Window::scrollMonitor(WORD code) {
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(monitorScroll_, SB_CTL, &info);
  int pos = info.nPos;
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
      pos -= 1;
      break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
      pos += 1;
      break;
    case SB_LEFT:
      pos = info.nMin;
      break;
    case SB_RIGHT:
      pos = info.nMax;
      break;
    case SB_THUMBTRACK:
      // The period changes when the drag has ended, not at every step of it.
      showMonitorPeriod(info.nTrackPos);
      return;
    case SB_THUMBPOSITION:
      pos = info.nTrackPos;
      break;
    default:
      return;
  }
  setMonitorPeriod(std::clamp(pos, info.nMin, info.nMax));
}

void Form1Window::setMonitorPeriod(int milliseconds) {
  SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, milliseconds, 0};
  SetScrollInfo(monitorScroll_, SB_CTL, &info, TRUE);
  monitorPeriod_ = milliseconds;
  showMonitorPeriod(milliseconds);
  applyMonitorTimer();
}

void Form1Window::applyMonitorTimer() {
  // A period of 0 is idle.
  monitorActive_ = monitorEnabled_ && monitorPeriod_ > 0;
  if (monitorActive_) {
    SetTimer(window_, kMonitorTimer, static_cast<UINT>(monitorPeriod_), nullptr);
  } else {
    KillTimer(window_, kMonitorTimer);
  }
}

void Form1Window::monitorTick() {
  const bool ok = commands_->monitorTick(
      [this](int port, const std::string& text) { setWindowText(monitorBoxes_.at(port), text); });
  // A monitor that cannot reach the port would report it again at every tick: park it instead.
  if (!ok) setMonitorPeriod(0);
}

void Form1Window::initializeClicked() {
  // A second click arrives inside the running check's yields and only stops it; the first click's
  // call returns when the check has ended, however it ended.
  const bool starting = !commands_->soakRunning();
  if (starting) showSoakRunning(true);
  commands_->initialize();
  if (starting) showSoakRunning(false);
  SendMessageW(soakButton_, BM_SETCHECK, commands_->soakRunning() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Form1Window::showSoakRunning(bool running) {
  const std::string how =
      running ? "The port check is running: click Initialize again or press Esc to stop it." : "";
  SendMessageW(soakButton_, BM_SETCHECK, running ? BST_CHECKED : BST_UNCHECKED, 0);
  setToolTip(soakButton_, how);
  // Still there to read once Hide has taken the buttons away.
  if (toolTip(statusBox_).rfind("No sound", 0) != 0) setToolTip(statusBox_, how);
}

void Form1Window::checkAudioNotice() {
  // Not in the middle of a load, whose own status text would replace the notice at once.
  if (!audioNoticeSource_ || commands_->loadRunning()) return;
  const std::string notice = audioNoticeSource_();
  if (notice.empty()) return;
  audioNoticeSource_ = nullptr;
  setStatusText("No sound device found");
  setToolTip(statusBox_, notice);
  setToolTip(image_, notice);
}

void Form1Window::setTagCaption(TagLabel label, const std::string& caption) {
  sizeLabel(tags_.at(static_cast<std::size_t>(label)), caption);
}

std::string Form1Window::gameCaption() const {
  return windowText(tags_[static_cast<std::size_t>(TagLabel::Game)]);
}

std::array<int, 4> Form1Window::volumeSliders() const {
  std::array<int, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = -static_cast<int>(SendMessageW(volumeSliders_[i], TBM_GETPOS, 0, 0));
  return values;
}

void Form1Window::setProgress(int value) {
  // The load moves the bar 256 times; drawing each step costs a Wine window far more than the
  // upload itself, so the bar is drawn at most every kProgressPaintMs, and once more after the
  // last step.
  SendMessageW(uploadProgress_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(uploadProgress_, PBM_SETPOS, static_cast<WPARAM>(value), 0);
  SendMessageW(uploadProgress_, WM_SETREDRAW, TRUE, 0);
  const DWORD now = GetTickCount();
  if (now - progressPaintedAt_ >= kProgressPaintMs) {
    progressPaintedAt_ = now;
    InvalidateRect(uploadProgress_, nullptr, TRUE);
  } else {
    SetTimer(window_, kProgressTimer, kProgressPaintMs, nullptr);
  }
}

void Form1Window::setStatusText(const std::string& text) {
  setWindowText(statusBox_, text);
  // Shown from its start, as a long one is cut at its end.
  SendMessageW(statusBox_, EM_SETSEL, 0, 0);
}

void Form1Window::setPokeText(int port, const std::string& text) {
  setWindowText(pokeBoxes_.at(static_cast<std::size_t>(port)), text);
}

void Form1Window::showMessage(const std::string& title, const std::string& text) {
  messageDisplay_(title, text);
}

void Form1Window::enablebuttons(bool enabled) {
  // Disabling the control that has the focus would leave no control with it; it goes back where it
  // was when the load ends.
  const std::array<HWND, 7> locked{pokeBoxes_[0], pokeBoxes_[1], pokeBoxes_[2],      pokeBoxes_[3],
                                   resetButton_,  loadButton_,   loadPreviousButton_};
  if (!enabled) {
    HWND focus = GetFocus();
    focusBeforeLoad_ = std::find(locked.begin(), locked.end(), focus) != locked.end() ? focus : nullptr;
  }
  for (HWND c : locked) EnableWindow(c, enabled);
  monitorEnabled_ = enabled;
  applyMonitorTimer();
  if (enabled && focusBeforeLoad_) {
    SetFocus(focusBeforeLoad_);
    focusBeforeLoad_ = nullptr;
  }
  // After a load the driver panel's status poll keeps running, so its display works.
  if (!enabled) stopDriverPoll();
}

void Form1Window::yield() {
  pumpMessages();
}

void Form1Window::stopDriverPoll() {
  driverPanel_->stopDriverPoll();
}

void Form1Window::checkStateType() {
  driverPanel_->checkStateType();
}

void Form1Window::setDriverPanelVisible(bool visible) {
  driverPanel_->setDriverPanelVisible(visible);
}

void Form1Window::hideSoakButtons() {
  ShowWindow(hideButton_, SW_HIDE);
  ShowWindow(soakButton_, SW_HIDE);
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

void Form1Window::closed() {
  commands_->windowClosed();
  driverPanel_->close();
}

LRESULT CALLBACK Form1Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Form1Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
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
      const int passed = self->commands_->pokeKey(static_cast<int>(id), windowText(box), typed);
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
        if (commands_ && commands_->soakRunning()) initializeClicked();
        return 0;
      }
      const auto handler = onCommand_.find(LOWORD(wParam));
      if (handler != onCommand_.end()) handler->second(HIWORD(wParam));
      return 0;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == monitorScroll_) scrollMonitor(LOWORD(wParam));
      return 0;
    case WM_VSCROLL:
      for (std::size_t i = 0; i < volumeSliders_.size(); ++i) {
        if (reinterpret_cast<HWND>(lParam) == volumeSliders_[i]) showVolumeValue(i);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kMeterTimer) {
        setWindowText(rateBox_, commands_->meterTick());
        checkAudioNotice();
      } else if (wParam == kMonitorTimer) {
        monitorTick();
      } else if (wParam == kProgressTimer) {
        KillTimer(window_, kProgressTimer);
        progressPaintedAt_ = GetTickCount();
        InvalidateRect(uploadProgress_, nullptr, TRUE);
      }
      return 0;
    case WM_DROPFILES:
      dropped(reinterpret_cast<HDROP>(wParam));
      return 0;
    case kRunDrop: {
      const std::vector<std::string> paths = std::move(pendingDrop_);
      pendingDrop_.clear();
      if (!paths.empty()) commands_->dropFiles(paths);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels, frames and options on the window's own face colour.
      auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      closed();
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
