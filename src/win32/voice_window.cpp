/*
 * Draws the voice meters, runs the controls around them and shows an export's progress. A timer
 * asks the presenter to refresh while the window is seen; showReadings() only stores what it is
 * given and invalidates the meters, and their WM_PAINT later draws from that stored copy. For an
 * export the presenter's calls come as startProgress(), progressed() for each step and
 * endProgress(), with progress_ holding the box in between. progressed() also pumps messages,
 * which is what lets Cancel work during the export.
 */
#include "win32/voice_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <vector>

#include "base/text_format.h"
#include "win32/control_factory.h"
#include "win32/file_dialogs.h"

namespace kantelo::win32 {

using namespace voices;

namespace {

// The export's progress box at 96 dpi: what is being saved, the bar and Cancel.
constexpr int kProgressWidth = 320;
constexpr int kProgressHeight = 92;
constexpr const char* kProgressText = "progressText";
constexpr const char* kProgressBar = "progressBar";
constexpr const char* kCancel = "progressCancel";
// Text and bar run from 12 to 308, which leaves 12 on the right of a box 320 wide; Cancel ends on
// the same edge (233 + 75 = 308).
const LayoutRow kProgressLayout[] = {
    {kProgressText, ControlKind::Label, "exportProgress", "", {12, 10, 296, 18}},
    {kProgressBar, ControlKind::Progress, "exportProgress", "", {12, 32, 296, 17}, LayoutRange{0, 1, 0}},
    {kCancel, ControlKind::Button, "exportProgress", "Cancel", {233, 58, 75, 25}},
};

}  // namespace

// The export's progress: a text, a bar and Cancel, over a disabled owner while it is open.
class VoiceWindow::ProgressBox final : public TopLevelWindow {
 public:
  ProgressBox(HWND owner, const std::string& text, int total) : owner_(owner) {
    create(kProgressClass, kTitle, kProgressWidth, kProgressHeight);
    layOut(kProgressLayout, controls_, SliderMinimum::Bottom);
    setWindowText(controls_.find(kProgressText), text);
    bar_ = controls_.find(kProgressBar);
    // Replaces the 0 to 1 range of the layout row. PBM_SETRANGE32 takes whole ints, where
    // PBM_SETRANGE has only 16 bits for each end.
    SendMessageW(bar_, PBM_SETRANGE32, 0, total);
    SendMessageW(controls_.find(kCancel), BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    // Messages are pumped while the export runs; a disabled owner takes no clicks that could start
    // something else in it.
    EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    // The caller goes on with its work after this, so the box is painted now instead of at the
    // first pump.
    UpdateWindow(window_);
  }
  ~ProgressBox() override {
    // Enabled before the box is destroyed: Windows then activates another window, and a disabled
    // owner could not be the one.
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
        if (LOWORD(wParam) == IDCANCEL ||
            (lParam && reinterpret_cast<HWND>(lParam) == controls_.find(kCancel)))
          cancelled_ = true;
        return 0;
      case WM_CLOSE:
        // Only notes the wish. The box has to stay until endProgress(), as the export goes on
        // calling setValue() until it sees the flag.
        cancelled_ = true;
        return 0;
      case WM_CTLCOLORSTATIC:
        return faceColours(wParam);
      default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
  }

  HWND owner_;
  NamedControls controls_;
  HWND bar_ = nullptr;
  bool cancelled_ = false;
};

VoiceWindow::VoiceWindow(ApuInspector* inspector, VoicePresenter::SongSource song,
                         std::function<EchoClear()> echoClear)
    : saveDialog_(chooseSaveFileName), folderDialog_(chooseFolderName) {
  create(L"KanteloVoiceView", kTitle, kVoiceViewWidth, kVoiceViewHeight);
  // Without SS_NOTIFY a static control lets the mouse through to its parent, and metersProc would
  // get no clicks. It is created with an empty rectangle and gets its place from placeMeters(),
  // which finds it by name and so has to follow add().
  HWND meters = createControl(window_, WC_STATICW, "", SS_NOTIFY, {}, 0);
  namedControls_.add(std::string(kMeters), meters);
  placeMeters();
  SetWindowSubclass(meters, metersProc, 0, reinterpret_cast<DWORD_PTR>(this));
  layOut(kVoiceViewLayout, namedControls_, SliderMinimum::Bottom);
  layOut({&kSaveStemsButton, 1}, namedControls_, SliderMinimum::Bottom);
  toolTips_ = std::make_unique<ToolTips>(window_);
  presenter_ = std::make_unique<VoicePresenter>(inspector, *this, std::move(song), std::move(echoClear));
  SetTimer(window_, kRefreshTimer, kRefreshMs, nullptr);
}

VoiceWindow::~VoiceWindow() {
  // The box's destructor enables and may activate this window, so it goes while the window is
  // still there.
  progress_.reset();
  if (IsWindow(window_)) KillTimer(window_, kRefreshTimer);
}

void VoiceWindow::placeMeters() {
  const LayoutRect& m = kMetersPlace;
  SetWindowPos(control(kMeters), nullptr, scaled(m.x, dpi()), scaled(m.y, dpi()), scaled(m.width, dpi()),
               scaled(m.height, dpi()), SWP_NOZORDER | SWP_NOACTIVATE);
}

void VoiceWindow::dpiChanged(int) {
  placeMeters();
  InvalidateRect(control(kMeters), nullptr, FALSE);
}

void VoiceWindow::show() {
  // SW_SHOW would leave a minimised window minimised.
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void VoiceWindow::showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  readings_ = readings;
  muted_ = muted;
  // Nothing is drawn here: several calls before the next WM_PAINT end in one painting of the
  // newest readings.
  InvalidateRect(control(kMeters), nullptr, FALSE);
}

std::optional<std::string> VoiceWindow::chooseSaveFile(const voices::SaveKind& kind) {
  // An empty dialog function gives the same answer as no file chosen.
  return saveDialog_ ? saveDialog_(window_, kind) : std::nullopt;
}

std::optional<std::string> VoiceWindow::chooseFolder(std::string_view caption) {
  return folderDialog_ ? folderDialog_(window_, caption) : std::nullopt;
}

void VoiceWindow::startProgress(const std::string& text, int total) {
  progress_ = std::make_unique<ProgressBox>(window_, text, total);
}

bool VoiceWindow::progressed(int value) {
  // Valid only between startProgress() and endProgress(). The messages are pumped before the flag
  // is read, so a press of Cancel counts in this very step; false tells the caller to stop.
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
      // Made to match the screen dc: a new memory dc holds a monochrome bitmap, and one compatible
      // with that would lose the colours.
      HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
      HGDIOBJ old = SelectObject(memory, bitmap);
      self->paintMeters(memory);
      BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
      // A bitmap cannot be deleted while it is selected into a dc, so the old one goes back first.
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(meters, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Only the height of the click counts, so a voice can be picked anywhere along its row; a
      // click that meets no voice is dropped.
      if (const auto voice = voiceAt(GET_Y_LPARAM(lParam), self->dpi() / 96.0))
        self->presenter_->voiceClicked(*voice, (wParam & MK_SHIFT) != 0);
      // The press is kept from the static control, which would answer with STN_CLICKED; that has
      // the same value as BN_CLICKED and would pass for a button click in handle().
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
      // TRUE ends the search for a cursor; otherwise default handling could put the arrow back.
      return TRUE;
    default:
      return DefSubclassProc(meters, message, wParam, lParam);
  }
}

// The meters' shapes are in layout pixels: each is placed at the window's dpi as it is drawn.
void VoiceWindow::paintMeters(HDC dc) const {
  const double scale = dpi() / 96.0;
  HGDIOBJ oldFont = SelectObject(dc, dialogFont(dpi()));
  SetBkMode(dc, TRANSPARENT);
  const auto colour = [](Paint paint) {
    // The four named paints follow the system colours and are read at each use, so a changed
    // colour scheme shows at the next painting; the rest come from colourOf().
    switch (paint) {
      case Paint::Background:
        return GetSysColor(COLOR_WINDOW);
      case Paint::Text:
        return GetSysColor(COLOR_WINDOWTEXT);
      case Paint::Dim:
        return GetSysColor(COLOR_GRAYTEXT);
      case Paint::MutedRow:
        return GetSysColor(COLOR_BTNFACE);
      default: {
        const Rgb c = colourOf(paint);
        return RGB(c.red, c.green, c.blue);
      }
    }
  };
  // Shapes are painted in list order, so a later one covers an earlier one where they overlap.
  for (const MeterShape& shape : meterShapes(readings_, muted_)) {
    const LayoutRect b = scaledBox(shape.box, scale);
    // A RECT holds edges, and its right and bottom lie just outside: x 10 with width 20 gives 10
    // and 30, filling pixels 10 to 29.
    RECT box{b.x, b.y, b.x + b.width, b.y + b.height};
    switch (shape.kind) {
      case MeterShape::Kind::Fill:
      case MeterShape::Kind::Frame: {
        HBRUSH brush = CreateSolidBrush(colour(shape.paint));
        if (shape.kind == MeterShape::Kind::Fill)
          FillRect(dc, &box, brush);
        else
          FrameRect(dc, &box, brush);
        DeleteObject(brush);
        break;
      }
      case MeterShape::Kind::Lamp: {
        HPEN pen = CreatePen(PS_SOLID, scaled(1, dpi()), colour(Paint::Dim));
        HBRUSH brush = shape.lit ? CreateSolidBrush(colour(shape.paint)) : nullptr;
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // An unlit lamp gets the stock null brush, which leaves only the outline. brush itself
        // stays null, so the deletion below touches only a brush made here.
        HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        if (brush) DeleteObject(brush);
        break;
      }
      case MeterShape::Kind::Text: {
        SetTextColor(dc, colour(shape.paint));
        const std::wstring w = widen(shape.text);
        // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as
        // itself instead of underlining the next letter.
        DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &box,
                  (shape.centred ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        break;
      }
    }
  }
  SelectObject(dc, oldFont);
}

LRESULT VoiceWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      // lParam is the control's handle and is zero for commands that come from no control, such as
      // Esc through the dialog manager.
      if (presenter_ && lParam && HIWORD(wParam) == BN_CLICKED)
        presenter_->clicked(controlName(reinterpret_cast<HWND>(lParam)));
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

}  // namespace kantelo::win32
