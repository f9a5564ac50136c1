#include "win32/voice_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/text_format.h"
#include "win32/control_factory.h"

namespace kantelo::win32 {

using namespace voices;

namespace {

constexpr int kProgressWidth = 320;
constexpr int kProgressHeight = 92;
constexpr int kProgressBarId = 1;
constexpr int kCancelId = 2;

COLORREF rgb(Rgb c) {
  return RGB(c.red, c.green, c.blue);
}

}  // namespace

// The export's progress: a text, a bar and Cancel, over a disabled owner while it is open.
class VoiceWindow::ProgressBox final : public TopLevelWindow {
 public:
  ProgressBox(HWND owner, const std::string& text, int total) : owner_(owner) {
    create(kProgressClass, "Save as WAV", kProgressWidth, kProgressHeight);
    createControl(window_, WC_STATICW, text, SS_LEFT | SS_NOPREFIX, {12, 10, kProgressWidth - 24, 18}, 0);
    bar_ = createControl(window_, PROGRESS_CLASSW, "", 0, {12, 32, kProgressWidth - 24, 17}, kProgressBarId);
    SendMessageW(bar_, PBM_SETRANGE32, 0, total);
    createControl(window_, WC_BUTTONW, "Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON,
                  {kProgressWidth - 87, 58, 75, 25}, kCancelId);
    EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
  }
  ~ProgressBox() override {
    EnableWindow(owner_, TRUE);
    if (IsWindowVisible(owner_)) SetForegroundWindow(owner_);
  }
  void setValue(int value) { SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(value), 0); }
  bool cancelled() const { return cancelled_; }

 private:
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_COMMAND:
        // Cancel, Esc through the dialog manager, or Enter on the default button.
        if (LOWORD(wParam) == kCancelId || LOWORD(wParam) == IDCANCEL) cancelled_ = true;
        return 0;
      case WM_CLOSE:
        cancelled_ = true;
        return 0;
      case WM_CTLCOLORSTATIC:
        return faceColours(wParam);
      default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
  }

  HWND owner_;
  HWND bar_ = nullptr;
  bool cancelled_ = false;
};

VoiceWindow::VoiceWindow(ApuInspector* inspector, VoicePresenter::SongSource song,
                         std::function<EchoClear()> echoClear)
    : saveDialog_(chooseSaveFileName) {
  create(L"KanteloVoiceView", kTitle, kVoiceViewWidth, kVoiceViewHeight);
  const LayoutRect& m = kMetersPlace;
  HWND meters = createControl(window_, WC_STATICW, "", SS_NOTIFY, {m.x, m.y, m.width, m.height}, 0);
  controls_.add(std::string(kMeters), meters);
  SetWindowSubclass(meters, metersProc, 0, reinterpret_cast<DWORD_PTR>(this));
  buildControls(window_, kVoiceViewLayout, controls_, SliderMinimum::Bottom);
  toolTips_ = std::make_unique<ToolTips>(window_);
  toolTips_->set(meters, std::string(kMetersTip));
  presenter_ = std::make_unique<VoicePresenter>(inspector, *this, std::move(song), std::move(echoClear));
  SetTimer(window_, kRefreshTimer, kRefreshMs, nullptr);
}

VoiceWindow::~VoiceWindow() {
  progress_.reset();
  if (IsWindow(window_)) KillTimer(window_, kRefreshTimer);
}

void VoiceWindow::show() {
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void VoiceWindow::showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  readings_ = readings;
  muted_ = muted;
  InvalidateRect(control(kMeters), nullptr, FALSE);
}

void VoiceWindow::setStatus(const std::string& text) {
  setWindowText(control(kStatus), text);
}

std::optional<std::string> VoiceWindow::chooseSaveFile(const voices::SaveKind& kind) {
  return saveDialog_ ? saveDialog_(window_, kind) : std::nullopt;
}

void VoiceWindow::startProgress(const std::string& text, int total) {
  progress_ = std::make_unique<ProgressBox>(window_, text, total);
}

bool VoiceWindow::progressed(int value) {
  progress_->setValue(value);
  pumpMessages();
  return !progress_->cancelled();
}

void VoiceWindow::endProgress() {
  progress_.reset();
}

LRESULT CALLBACK VoiceWindow::metersProc(HWND meters, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data) {
  auto* self = reinterpret_cast<VoiceWindow*>(data);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // all of it is painted, through a bitmap so it does not flicker at the screen's rate
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(meters, &ps);
      RECT r{};
      GetClientRect(meters, &r);
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
      HGDIOBJ old = SelectObject(memory, bitmap);
      self->paintMeters(memory);
      BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(meters, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (const auto voice = voiceAt(GET_Y_LPARAM(lParam)))
        self->presenter_->voiceClicked(*voice, (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
      return TRUE;
    default:
      return DefSubclassProc(meters, message, wParam, lParam);
  }
}

void VoiceWindow::paintMeters(HDC dc) const {
  const RECT all{0, 0, kMetersWidth, kMetersHeight};
  FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, dialogFont());
  SetBkMode(dc, TRANSPARENT);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), dim = GetSysColor(COLOR_GRAYTEXT);
  const auto write = [&](RECT box, const std::string& s, UINT align, COLORREF colour) {
    SetTextColor(dc, colour);
    const std::wstring w = widen(s);
    DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &box,
              align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  const auto fill = [&](RECT box, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
  };
  const auto frame = [&](RECT box) {
    HBRUSH brush = CreateSolidBrush(dim);
    FrameRect(dc, &box, brush);
    DeleteObject(brush);
  };
  // A bar from the left for a level, or from the middle for a signed value.
  const auto bar = [&](int x, int y, double fraction, bool fromMiddle, COLORREF colour) {
    const RECT box{x, y + 3, x + kBarWidth, y + kRowHeight - 3};
    frame(box);
    const RECT inner{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    fraction = std::clamp(fraction, -1.0, 1.0);
    const int width = inner.right - inner.left;
    if (fromMiddle) {
      const int mid = inner.left + width / 2, w = static_cast<int>(std::abs(fraction) * (width / 2));
      fill(fraction >= 0 ? RECT{mid, inner.top, mid + w, inner.bottom}
                         : RECT{mid - w, inner.top, mid, inner.bottom},
           colour);
    } else {
      fill({inner.left, inner.top, inner.left + static_cast<int>(fraction * width), inner.bottom}, colour);
    }
  };
  const auto lamp = [&](int x, int y, bool on, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, dim);
    HBRUSH brush = on ? CreateSolidBrush(colour) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    const int cx = x + kLampWidth / 2, cy = y + kRowHeight / 2;
    Ellipse(dc, cx - 6, cy - 6, cx + 6, cy + 6);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (brush) DeleteObject(brush);
  };

  const int columnX[] = {kEnvelopeX, kOutputX, kLampX, kLampX + kLampWidth};
  const int columnWidth[] = {kBarWidth, kBarWidth, kLampWidth, kLampWidth};
  for (std::size_t i = 0; i < kColumns.size(); ++i)
    write({columnX[i], 0, columnX[i] + columnWidth[i], kHeaderHeight}, std::string(kColumns[i]), DT_CENTER,
          text);
  for (int v = 0; v < 8; ++v) {
    const int y = kHeaderHeight + v * kRowHeight;
    const bool isMuted = (muted_ >> v & 1) != 0;
    if (isMuted) fill({0, y, kMetersWidth, y + kRowHeight}, GetSysColor(COLOR_BTNFACE));
    write({4, y, kNameWidth, y + kRowHeight}, voiceName(v, isMuted), DT_LEFT, isMuted ? dim : text);
    const VoiceReading reading = readings_ ? readings_->voices[static_cast<std::size_t>(v)] : VoiceReading{};
    bar(kEnvelopeX, y, reading.envelope / 127.0, false, isMuted ? dim : rgb(kEnvelopeColour));
    bar(kOutputX, y, reading.output / 128.0, true, isMuted ? dim : rgb(kOutputColour));
    lamp(kLampX, y, reading.keyOn, rgb(kKeyOnColour));
    lamp(kLampX + kLampWidth, y, reading.ended, rgb(kEndColour));
  }
  const VoiceReadings none;
  const VoiceReadings& r = readings_ ? *readings_ : none;
  const int volumes[][2] = {{r.mainLeft, r.mainRight}, {r.echoLeft, r.echoRight}};
  for (std::size_t i = 0; i < kVolumeNames.size(); ++i) {
    const int y = kVolumesY + static_cast<int>(i) * kRowHeight;
    write({4, y, kNameWidth, y + kRowHeight}, std::string(kVolumeNames[i]), DT_LEFT, text);
    bar(kEnvelopeX, y, volumes[i][0] / 128.0, true, rgb(kEnvelopeColour));
    bar(kOutputX, y, volumes[i][1] / 128.0, true, rgb(kEnvelopeColour));
    write({kLampX, y, kMetersWidth, y + kRowHeight}, volumeText(volumes[i][0], volumes[i][1]), DT_LEFT, text);
  }
  SelectObject(dc, oldFont);
}

LRESULT VoiceWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      if (!presenter_ || !lParam || HIWORD(wParam) != BN_CLICKED) return 0;
      const std::string name = controls_.nameOf(reinterpret_cast<HWND>(lParam));
      if (name == kSaveWav) presenter_->saveWavClicked();
      if (name == kSaveState) presenter_->saveStateClicked();
      return 0;
    }
    case WM_TIMER:
      // Only while it is seen, as the Qt window's paint does.
      if (wParam == kRefreshTimer && presenter_ && IsWindowVisible(window_) && !IsIconic(window_))
        presenter_->refresh();
      return 0;
    case WM_CTLCOLORSTATIC:
      return faceColours(wParam);
    case WM_CLOSE:
      // Closing the view hides it; it goes with the main window.
      ShowWindow(window_, SW_HIDE);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kRefreshTimer);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

std::optional<std::string> chooseSaveFileName(HWND owner, const voices::SaveKind& kind) {
  const std::wstring extension = widen(kind.extension);
  std::wstring filter = widen(kind.description) + L" (*." + extension + L")";
  filter += L'\0';
  filter += L"*." + extension;
  filter += L'\0';
  const std::wstring title = widen(kind.caption);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = extension.c_str();  // so that the overwrite question sees the whole name
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return textFromPath(std::filesystem::path(file.data()));
}

}  // namespace kantelo::win32
