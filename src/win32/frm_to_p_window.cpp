/*
 * Builds the native driver panel and carries traffic both ways between its controls and logic_.
 * User input arrives as window messages, which handle, scrolled and the fast-forward subclass turn
 * into calls on logic_. The view methods write labels, sliders and radio buttons with messages
 * that raise no notification, so showing a value does not loop back as input. The constructor
 * creates the window hidden and then its controls, and sliderOf_ links a setting to its slider in
 * both directions. DriverPanel owns the window, creates it on first need and can drop it and
 * create it again.
 */
#include "win32/frm_to_p_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "driver/driver_games.h"
#include "upload/load_view.h"

namespace kantelo::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"KanteloFrmToP";
// Without a sizing frame or maximise box the window keeps its size, which the fixed control places
// rely on.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT kPollMilliseconds = 25;
constexpr int kPageStep = 5;

// The right and bottom fields carry width and height, not edges: at(60, 28, 30, 84) means 30 wide
// and 84 high. Such a RECT suits add, not the Windows functions that expect edges.
constexpr RECT at(int x, int y, int width, int height) {
  return RECT{x, y, width, height};
}

// The driver games' names, as their game labels read them, then "Control Panel".
std::string panelTitle() {
  std::string title;
  for (std::string_view caption : kDriverGameCaptions) {
    // Trims the padding: " A " gives first 1 and last 1, so one character is taken, and with "B"
    // after it the title starts "A/B". A caption needs at least one character other than a space,
    // as substr throws on npos.
    const auto first = caption.find_first_not_of(' ');
    const auto last = caption.find_last_not_of(' ');
    if (!title.empty()) title += '/';
    title += caption.substr(first, last - first + 1);
  }
  return title + " Control Panel";
}

// The position in this table and in the next is the value passed to clickOption, so the order must
// match the values of Setting::Output and Setting::Effect.
constexpr const char* kOutputCaptions[] = {"Stereo", "Mono", "Surround"};
constexpr std::pair<const char*, const char*> kEffectButtons[] = {
    {"optReverb", "Reverb"}, {"optDry", "Dry"}, {"optPanDelay", "Pan Delay"}};

}  // namespace

// logic_ is constructed before the window and the controls exist, and buildControls already asks
// it for the pause caption. The window has to exist before buildControls, since the controls are
// its children.
FrmToPWindow::FrmToPWindow(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption,
                           MessageDisplay display)
    : display_(std::move(display)), logic_(port, clock, *this, std::move(gameCaption)) {
  // A local static runs this once per process. The class outlives a panel, and registering the
  // same name again for a second one would fail.
  static const bool registered = [] {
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
  if (!display_) {
    // window_ is read when a message is shown, not when the lambda is made, so the box gets the
    // real owner although the window is created further down.
    display_ = [this](const std::string& title, const std::string& text) {
      MessageBoxW(window_, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
    };
  }
  // 446 by 297 is the client area that the control places are laid out in; the outer size adds
  // caption and borders.
  const SIZE outer = outerSize(kWindowStyle, 0, 446, 297);
  window_ =
      CreateWindowExW(0, kWindowClass, widen(panelTitle()).c_str(), kWindowStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  buildControls();
}

FrmToPWindow::~FrmToPWindow() {
  // The window goes first, while the members that handle uses for WM_DESTROY still live and before
  // the fonts its labels draw with are deleted.
  if (IsWindow(window_)) DestroyWindow(window_);
  for (HFONT f : fonts_) DeleteObject(f);
}

HWND FrmToPWindow::add(std::string name, const wchar_t* className, std::string_view text, DWORD style,
                       RECT place, std::function<void(WORD)> onCommand, DWORD exStyle) {
  // The id ties a control to its handler: WM_COMMAND brings it back in the low word, and handle
  // looks it up in onCommand_. The handler is stored after creation, so notifications sent during
  // creation reach nobody.
  const int id = nextId_++;
  HWND control = createControl(window_, className, text, style, place, id, exStyle);
  if (onCommand) onCommand_[id] = std::move(onCommand);
  controls_.add(std::move(name), control);
  return control;
}

// Picks a font in which the given texts, the longest the label is expected to show, fit its width.
// With no fitted font the label keeps the one it has. A fitted one is stored in fonts_, because
// the label does not own it and it must last as long as the window.
void FrmToPWindow::fitFont(HWND label, const std::vector<std::wstring>& texts) {
  RECT client{};
  GetClientRect(label, &client);
  if (HFONT fitted = fittedFont(label, dialogFont(), texts, client.right)) {
    fonts_.push_back(fitted);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fitted), FALSE);
  }
}

// Creation order is the tab order, and WS_GROUP marks where one radio group ends and the next
// begins, so moving a block changes keyboard use as well as layout.
void FrmToPWindow::buildControls() {
  constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX;
  // The volume bar down the left side.
  add("Label1", WC_STATICW, "Volume", kLabel, at(6, 6, 44, 16));
  volumeBar_ = add("vsVOL", WC_SCROLLBARW, "", SBS_VERT, at(18, 24, 18, 148));
  volumeLabel_ = add("lblVOL", WC_STATICW, "0", SS_CENTER | SS_NOPREFIX, at(6, 176, 44, 16));

  // Along the top: Reset, the equaliser's title and its nine bands (minimum at the top).
  add("Command1", WC_BUTTONW, "Reset", WS_TABSTOP | BS_PUSHBUTTON, at(56, 4, 64, 22), [this](WORD code) {
    if (code == BN_CLICKED) guarded([&] { logic_.clickReset(); });
  });
  add("Label2", WC_STATICW, "9 Band Graphic Equalizer", kLabel, at(130, 8, 160, 16));
  statusLabel_ = add("lblStatus", WC_STATICW, "", kLabel, at(292, 8, 148, 16));
  fitFont(statusLabel_, {L"No answer to command 29"});
  for (int b = 0; b < kBandCount; ++b) {
    // sliderOf_ is indexed by setting. Output and Effect are radio buttons and keep a null entry,
    // which showSetting uses to tell them apart.
    sliderOf_[index(bandSetting(b))] =
        add("SldGraficEqualizer" + std::to_string(b), TRACKBAR_CLASSW, "",
            WS_TABSTOP | TBS_VERT | TBS_BOTTOM | TBS_AUTOTICKS, at(60 + 42 * b, 28, 30, 84));
  }
  add("Label3", WC_STATICW,
      " 30.................150...............550................2K..................9Khz", kLabel,
      at(56, 114, 386, 14));

  // Pause, the loop and pattern labels and the presets.
  pauseButton_ = add("cmdPause", WC_BUTTONW, logic_.pauseCaption(), WS_TABSTOP | BS_PUSHBUTTON,
                     at(56, 132, 72, 22), [this](WORD code) {
                       if (code == BN_CLICKED) guarded([&] { logic_.clickPause(); });
                     });
  loopLabel_ = add("lblLoop", WC_STATICW, "Loop Count: 00", kLabel, at(134, 135, 92, 16));
  patternLabel_ = add("lblPattern", WC_STATICW, "Pattern #: 00", kLabel, at(230, 135, 86, 16));
  // The poll writes the port's byte in decimal: up to three digits.
  fitFont(loopLabel_, {L"Loop Count: 255"});
  fitFont(patternLabel_, {L"Pattern #: 255"});
  // Only a pick from the list applies a preset.
  presetBox_ =
      add("cboGEDSP", WC_COMBOBOXW, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
          at(320, 132, 120, 160), [this](WORD code) {
            // Typing in the box sends other codes and is ignored. At this notification the edit
            // field may still hold the old text, so the item is read from the list by index.
            if (code != CBN_SELCHANGE) return;
            const auto i = SendMessageW(presetBox_, CB_GETCURSEL, 0, 0);
            if (i < 0) return;
            // The extra character is room for the terminating null that CB_GETLBTEXT writes; the
            // resize then drops it. A name of 4 characters gets a buffer of 5 and ends at 4.
            std::wstring item(static_cast<std::size_t>(SendMessageW(presetBox_, CB_GETLBTEXTLEN, i, 0)) + 1,
                              L'\0');
            item.resize(static_cast<std::size_t>(
                SendMessageW(presetBox_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            // While set, band movements do not clear the box in showSetting. guarded handles a
            // KanteloError itself, so the flag is cleared after a failed preset too.
            applyingPreset_ = true;
            guarded([&] { logic_.pickPreset(narrow(item)); });
            applyingPreset_ = false;
          });
  for (const EqualizerPreset& p : kPresets)
    SendMessageW(presetBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(p.name).c_str()));
  // The closed box is as tall as a 22-pixel control; its list drops below it.
  SendMessageW(presetBox_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 22 - 6);

  // Transport and the TACT indicators. Fast Forward answers press and release of any mouse button.
  fastForwardButton_ =
      add("cmdFastForward", WC_BUTTONW, "Fast Forward", WS_TABSTOP | BS_PUSHBUTTON, at(56, 160, 86, 22));
  // A push button tells its parent only about a finished click, so press and release have to be
  // caught in the button's own messages. The last argument hands this panel to the procedure.
  SetWindowSubclass(fastForwardButton_, fastForwardProc, 0, reinterpret_cast<DWORD_PTR>(this));
  add("cmdPlay", WC_BUTTONW, "Play", WS_TABSTOP | BS_PUSHBUTTON, at(146, 160, 46, 22), [this](WORD code) {
    if (code == BN_CLICKED) guarded([&] { logic_.clickPlay(); });
  });
  add("Stop", WC_BUTTONW, "Stop", WS_TABSTOP | BS_PUSHBUTTON, at(196, 160, 46, 22), [this](WORD code) {
    if (code == BN_CLICKED) guarded([&] { logic_.clickStop(); });
  });
  std::vector<HWND> frames;
  frames.push_back(add("fraTACT", WC_BUTTONW, "TACT", BS_GROUPBOX, at(248, 154, 192, 36)));
  for (int i = 0; i < 11; ++i) {
    // Not an auto radio button, and disabled below: the eleven are indicators that selectTact
    // alone switches.
    HWND r = add("optTACT" + std::to_string(i), WC_BUTTONW, "", BS_RADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                 at(248 + 6 + 16 * i, 154 + 16, 16, 16));
    EnableWindow(r, FALSE);
    tactIndicators_[static_cast<std::size_t>(i)] = r;
  }

  // Along the bottom: output mode, DSP effect and the three horizontal sliders. Tab reaches each
  // group at its chosen option.
  frames.push_back(add("fraOutPut", WC_BUTTONW, "OutPut", BS_GROUPBOX, at(6, 198, 92, 92)));
  for (std::size_t i = 0; i < outputOptions_.size(); ++i) {
    outputOptions_[i] = add("optOutput" + std::to_string(i), WC_BUTTONW, kOutputCaptions[i],
                            BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                            at(6 + 8, 198 + 18 + 24 * static_cast<int>(i), 80, 20), [this, i](WORD code) {
                              if (code == BN_CLICKED)
                                guarded([&] { logic_.clickOption(Setting::Output, static_cast<int>(i)); });
                            });
  }
  frames.push_back(add("fraDSP", WC_BUTTONW, "DSP", BS_GROUPBOX, at(104, 198, 96, 92)));
  for (std::size_t i = 0; i < effectOptions_.size(); ++i) {
    const auto [name, caption] = kEffectButtons[i];
    effectOptions_[i] = add(name, WC_BUTTONW, caption, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                            at(104 + 8, 198 + 18 + 24 * static_cast<int>(i), 84, 20), [this, i](WORD code) {
                              if (code == BN_CLICKED)
                                guarded([&] { logic_.clickOption(Setting::Effect, static_cast<int>(i)); });
                            });
  }
  const struct {
    const char* caption;
    const char* label;
    const char* name;
    Setting setting;
    int tickInterval;
  } rows[] = {{"Pan", "Label4", "sldPan", Setting::Pan, 2},
              {"Trans", "Label5", "sldTrans", Setting::Trans, 1},
              {"Pitch", "Label6", "sldPitch", Setting::Pitch, 2}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const int y = 202 + 30 * static_cast<int>(i);
    // WS_GROUP on the first label ends the DSP radio group, so the arrow keys do not run on into
    // the controls after it.
    add(rows[i].label, WC_STATICW, rows[i].caption, kLabel | (i == 0 ? WS_GROUP : 0), at(208, y + 4, 40, 16));
    HWND s = add(rows[i].name, TRACKBAR_CLASSW, "", WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS,
                 at(250, y, 190, 26));
    sliderOf_[index(rows[i].setting)] = s;
    SendMessageW(s, TBM_SETTICFREQ, static_cast<WPARAM>(rows[i].tickInterval), 0);
  }

  sliderOf_[index(Setting::Volume)] = volumeBar_;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    HWND s = sliderOf_[i];
    if (!s) continue;
    const SettingRange& range = kSettings[i];
    if (s == volumeBar_) {
      // The page size stays 0 so that the thumb can reach the maximum. A scroll bar stops at
      // maximum - (page - 1), so a page of 5 would end 4 short.
      SCROLLINFO info{
          sizeof(info), SIF_RANGE | SIF_POS | SIF_PAGE, range.minimum, range.maximum, 0, range.initial, 0};
      SetScrollInfo(s, SB_CTL, &info, FALSE);
      continue;
    }
    // The range comes before the position, because a trackbar clamps its position to the range it
    // has at that moment.
    SendMessageW(s, TBM_SETRANGEMIN, FALSE, range.minimum);
    SendMessageW(s, TBM_SETRANGEMAX, FALSE, range.maximum);
    SendMessageW(s, TBM_SETLINESIZE, 0, 1);
    SendMessageW(s, TBM_SETPAGESIZE, 0, kPageStep);
    // Bands get a tick at each step; the horizontal sliders received their own interval when they
    // were created.
    if (isBand(static_cast<Setting>(i))) SendMessageW(s, TBM_SETTICFREQ, 1, 0);
    SendMessageW(s, TBM_SETPOS, TRUE, range.initial);
  }
  // The initial value is used as an index into the group. Only the chosen button gets WS_TABSTOP
  // here, and showSetting moves that style along with the choice.
  const auto choose = [](auto& options, Setting group) {
    HWND chosen = options[static_cast<std::size_t>(kSettings[index(group)].initial)];
    SendMessageW(chosen, BM_SETCHECK, BST_CHECKED, 0);
    SetWindowLongW(chosen, GWL_STYLE, GetWindowLongW(chosen, GWL_STYLE) | WS_TABSTOP);
  };
  choose(outputOptions_, Setting::Output);
  choose(effectOptions_, Setting::Effect);
  // Frames go behind the buttons they surround. The other controls keep their order among
  // themselves, and with it the tab order.
  for (HWND frame : frames)
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Input that reaches logic_ runs through here, so a KanteloError becomes a message box instead of
// leaving the window procedure through Windows. Other exception types are not caught.
void FrmToPWindow::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const KanteloError& e) {
    display_(kMessageTitle, e.what());
  }
}

// Turns a scroll message into a new value for the setting whose slider sent it. A control not in
// sliderOf_ is ignored.
void FrmToPWindow::scrolled(HWND control, WORD code) {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (sliderOf_[i] != control) continue;
    const auto setting = static_cast<Setting>(i);
    int value = 0;
    // A scroll bar control does not move its own thumb, so the new value is worked out from the
    // code and the current position. The result is not clamped here: page up from 3 passes -2 to
    // setSetting. The bar itself moves when showSetting is called.
    if (control == volumeBar_) {
      SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(control, SB_CTL, &info);
      value = info.nPos;
      switch (code) {
        case SB_LINEUP:
          value -= 1;
          break;
        case SB_LINEDOWN:
          value += 1;
          break;
        case SB_PAGEUP:
          value -= kPageStep;
          break;
        case SB_PAGEDOWN:
          value += kPageStep;
          break;
        case SB_TOP:
          value = info.nMin;
          break;
        case SB_BOTTOM:
          value = info.nMax;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // nTrackPos holds the full 32-bit position during a drag, while the message itself
          // carries only 16 bits.
          value = info.nTrackPos;
          break;
        default:
          // SB_ENDSCROLL ends here: it closes a scroll and brings no new position.
          return;
      }
    } else {
      // A trackbar has already moved when it notifies, so its position is read whatever the code
      // says.
      value = static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
    }
    guarded([&] { logic_.setSetting(setting, value); });
    return;
  }
}

bool FrmToPWindow::panelVisible() const {
  return IsWindowVisible(window_) != FALSE;
}
void FrmToPWindow::setPatternText(const std::string& text) {
  setWindowText(patternLabel_, text);
}
void FrmToPWindow::selectTact(int index) {
  // at throws std::out_of_range for an index outside the array, before any indicator has changed.
  HWND chosen = tactIndicators_.at(static_cast<std::size_t>(index));
  for (HWND r : tactIndicators_) SendMessageW(r, BM_SETCHECK, r == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
}
void FrmToPWindow::setLoopText(const std::string& text) {
  setWindowText(loopLabel_, text);
}
void FrmToPWindow::setVolumeText(const std::string& text) {
  setWindowText(volumeLabel_, text);
}
void FrmToPWindow::setPauseCaption(const std::string& text) {
  setWindowText(pauseButton_, text);
}
void FrmToPWindow::setStatus(const std::string& text) {
  setWindowText(statusLabel_, text);
}

void FrmToPWindow::setPollRunning(bool running) {
  pollRunning_ = running;
  if (running) {
    // Starting a timer that already runs under this id replaces it, so a repeated call leaves one
    // timer and restarts its period.
    SetTimer(window_, kPollTimer, kPollMilliseconds, nullptr);
  } else {
    KillTimer(window_, kPollTimer);
  }
}

// Shows a value without telling logic_: SetScrollInfo, TBM_SETPOS and BM_SETCHECK send no scroll
// or click notification to the parent.
void FrmToPWindow::showSetting(Setting setting, int value) {
  if (HWND s = sliderOf_[index(setting)]) {
    if (s == volumeBar_) {
      SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, value, 0};
      SetScrollInfo(s, SB_CTL, &info, TRUE);
    } else {
      SendMessageW(s, TBM_SETPOS, TRUE, value);
    }
    // A band moved other than by a preset: the box no longer names the bands' setting.
    if (isBand(setting) && !applyingPreset_) SetWindowTextW(presetBox_, L"");
    return;
  }
  // Settings without a slider end up here, and any but Output is taken as Effect. A value outside
  // the group leaves all its buttons unchecked and without a tab stop.
  auto& options = setting == Setting::Output ? outputOptions_ : effectOptions_;
  const auto chosen = static_cast<std::size_t>(value);
  for (std::size_t i = 0; i < options.size(); ++i) {
    SendMessageW(options[i], BM_SETCHECK, i == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
    const LONG style = GetWindowLongW(options[i], GWL_STYLE);
    SetWindowLongW(options[i], GWL_STYLE, i == chosen ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
}

void FrmToPWindow::placeBeside(HWND main) {
  RECT m{};
  GetWindowRect(main, &m);
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
  // The work area leaves out the taskbar. Its left and top may be nonzero or negative on a second
  // monitor, so the limits below use its edges rather than its size.
  const RECT room = monitor.rcWork;
  RECT own{};
  GetWindowRect(window_, &own);
  const int w = own.right - own.left;
  const int h = own.bottom - own.top;
  constexpr int kGap = 8;
  const POINT sides[] = {{m.right + kGap, m.top},
                         {m.left - kGap - w, m.top},
                         {m.left, m.bottom + kGap},
                         {m.left, m.top - kGap - h}};
  // The first side where the panel fits on the screen; on a screen too small for that, the side
  // that, pushed onto the screen, covers least of the window.
  POINT best{};
  // -1 means no candidate yet. Say the work area is 800 by 600, the main window spans 100,100 to
  // 700,500 and the panel is 460 by 330. No side fits; pushed in, right and left each cover 360 x
  // 330 = 118800, below and above each 460 x 230 = 105800. Below wins, since a tie keeps the
  // earlier side.
  long long leastCovered = -1;
  for (const POINT& side : sides) {
    RECT r{side.x, side.y, side.x + w, side.y + h};
    if (r.left >= room.left && r.top >= room.top && r.right <= room.right && r.bottom <= room.bottom) {
      best = side;
      break;
    }
    // std::max keeps the upper bound from falling under the lower one, which std::clamp requires.
    // A panel larger than the work area is then aligned to its left or top edge.
    const LONG x = std::clamp(r.left, room.left, std::max(room.left, room.right - w));
    const LONG y = std::clamp(r.top, room.top, std::max(room.top, room.bottom - h));
    RECT pushed{x, y, x + w, y + h};
    RECT covered{};
    const long long area =
        IntersectRect(&covered, &pushed, &m)
            ? static_cast<long long>(covered.right - covered.left) * (covered.bottom - covered.top)
            : 0;
    if (leastCovered < 0 || area < leastCovered) {
      leastCovered = area;
      best = {x, y};
    }
  }
  SetWindowPos(window_, nullptr, best.x, best.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FrmToPWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // CreateWindowExW has not returned yet, so window_ is set here for the messages that handle
  // receives during creation. Messages that come even before this one find no pointer and get
  // default treatment.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FrmToPWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FrmToPWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FrmToPWindow::fastForwardProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<FrmToPWindow*>(data);
  switch (message) {
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double-click message in place of a
    // button-down, and has to start fast forward as well.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      self->guarded([&] { self->logic_.pressFastForward(); });
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      self->guarded([&] { self->logic_.releaseFastForward(); });
      break;
    default:
      break;
  }
  // Passing the message on lets the button still draw itself pressed, take the focus and capture
  // the mouse.
  return DefSubclassProc(button, message, wParam, lParam);
}

LRESULT FrmToPWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      // The low word is the control's id, the high word its notification code. Controls added
      // without a handler are not in the map.
      const auto handler = onCommand_.find(LOWORD(wParam));
      if (handler != onCommand_.end()) handler->second(HIWORD(wParam));
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Vertical sliders and the volume bar send WM_VSCROLL, the horizontal ones WM_HSCROLL; both
      // name the control in lParam.
      scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) guarded([&] { logic_.channel().pollTick(); });
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // Why the last sequence stopped, in red.
      SetTextColor(
          dc, reinterpret_cast<HWND>(lParam) == statusLabel_ ? RGB(0xB0, 0, 0) : GetSysColor(COLOR_BTNTEXT));
      // A system colour brush belongs to Windows, so it is returned on each call without being
      // created or deleted.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // Closing the panel hides it; it goes with the main window.
      ShowWindow(window_, SW_HIDE);
      // Returning without DefWindowProcW matters, as that would destroy the window. Hidden, it
      // keeps its controls and their positions for the next showing.
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kPollTimer);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// Creates no window yet. beside may be null, in which case the panel stays where Windows puts it.
DriverPanel::DriverPanel(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption,
                         HWND beside)
    : port_(port), clock_(clock), gameCaption_(std::move(gameCaption)), beside_(beside) {}

DriverPanel::~DriverPanel() = default;

// Creates the panel, hidden, on the first call and again on the first call after close. It
// receives display_ as it is at that moment.
FrmToPWindow& DriverPanel::panel() {
  if (!panel_) panel_ = std::make_unique<FrmToPWindow>(port_, clock_, gameCaption_, display_);
  return *panel_;
}

void DriverPanel::stopDriverPoll() {
  // Without a panel there is no poll to stop, so none is created for it.
  if (panel_) panel_->logic().channel().stopPoll();
}

void DriverPanel::checkStateType() {
  // Unlike stopDriverPoll, this creates the panel when needed, since the check belongs to its
  // logic; the window stays hidden.
  panel().logic().channel().checkStateType();
}

void DriverPanel::setDriverPanelVisible(bool visible) {
  if (visible) {
    FrmToPWindow& p = panel();
    // Placed only at the first showing, so later ones leave the panel where the user moved it.
    if (!placed_ && beside_) p.placeBeside(beside_);
    placed_ = true;
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(p.window(), SW_SHOWNOACTIVATE);
  } else if (panel_) {
    ShowWindow(panel_->window(), SW_HIDE);
  }
}

void DriverPanel::close() {
  // Destroys the window, so references obtained from panel() end here. Clearing placed_ lets the
  // next panel be put beside the main window again.
  panel_.reset();
  placed_ = false;
}

}  // namespace kantelo::win32
