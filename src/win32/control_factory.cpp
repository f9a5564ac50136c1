#include "win32/control_factory.h"

#include <commctrl.h>

#include <algorithm>

#include <string>
#include <vector>

namespace kantelo::win32 {

namespace {

// A trackbar that holds its values negated, so that its minimum is drawn at the bottom, says so in
// its user data (which the control class leaves to the program).
bool negated(HWND trackbar) {
  return GetWindowLongPtrW(trackbar, GWLP_USERDATA) != 0;
}

bool hasClass(HWND control, const wchar_t* className) {
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  return lstrcmpiW(name, className) == 0;
}

bool isTrackbar(HWND control) {
  return hasClass(control, TRACKBAR_CLASSW);
}

bool isScrollBar(HWND control) {
  return hasClass(control, WC_SCROLLBARW);
}

// A label made to fit its text says so in its user data, as a negated trackbar does.
bool sizedToText(HWND label) {
  return hasClass(label, WC_STATICW) && GetWindowLongPtrW(label, GWLP_USERDATA) != 0;
}

// The load moves its bar 256 times; drawing each step costs a Wine window far more than the upload
// itself, so a bar is drawn at most every kProgressPaintMs, and once more after the last step. The
// bar keeps the time of its last drawing in its user data.
constexpr DWORD kProgressPaintMs = 40;
constexpr UINT_PTR kProgressPaintTimer = 1;

void paintProgress(HWND bar) {
  SetWindowLongPtrW(bar, GWLP_USERDATA, static_cast<LONG_PTR>(GetTickCount()));
  InvalidateRect(bar, nullptr, TRUE);
}

void CALLBACK paintProgressLater(HWND bar, UINT, UINT_PTR timer, DWORD) {
  KillTimer(bar, timer);
  paintProgress(bar);
}

void setProgress(HWND bar, int value) {
  SendMessageW(bar, WM_SETREDRAW, FALSE, 0);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
  SendMessageW(bar, WM_SETREDRAW, TRUE, 0);
  if (GetTickCount() - static_cast<DWORD>(GetWindowLongPtrW(bar, GWLP_USERDATA)) >= kProgressPaintMs) {
    paintProgress(bar);
  } else {
    SetTimer(bar, kProgressPaintTimer, kProgressPaintMs, paintProgressLater);
  }
}

constexpr int kDropListHeight = 160;

struct Made {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle = 0;
};

Made kindOf(const LayoutRow& row) {
  const bool horizontal = row.geometry.width > row.geometry.height;
  switch (row.kind) {
    case ControlKind::Picture:
      return {WC_STATICW, SS_ICON | SS_REALSIZECONTROL};
    case ControlKind::Label:
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX};
    case ControlKind::Tag:
      return {WC_STATICW, SS_LEFT | SS_NOPREFIX | SS_SUNKEN};
    case ControlKind::TextBox:
    case ControlKind::PokeBox:
      return {WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::ScriptBox:
      return {WC_EDITW, WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
              WS_EX_CLIENTEDGE};
    case ControlKind::Button:
      return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON};
    case ControlKind::Toggle:
      return {WC_BUTTONW, WS_TABSTOP | BS_CHECKBOX | BS_PUSHLIKE};
    case ControlKind::ScrollBar:
      return {WC_SCROLLBARW, static_cast<DWORD>(horizontal ? SBS_HORZ : SBS_VERT)};
    case ControlKind::Progress:
      return {PROGRESS_CLASSW, 0};
    case ControlKind::Slider: {
      const bool ticks = row.range && row.range->tickInterval > 0;
      const DWORD side = ticks ? TBS_BOTTOM | TBS_AUTOTICKS : TBS_BOTH | TBS_NOTICKS;
      return {TRACKBAR_CLASSW, static_cast<DWORD>(WS_TABSTOP | (horizontal ? TBS_HORZ : TBS_VERT) | side)};
    }
    case ControlKind::Frame:
      return {WC_BUTTONW, BS_GROUPBOX};
    case ControlKind::Option:
      return {WC_BUTTONW, BS_AUTORADIOBUTTON};
    case ControlKind::CheckBox:
      return {WC_BUTTONW, WS_TABSTOP | BS_AUTOCHECKBOX};
    case ControlKind::ComboBox:
      return {WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL};
    case ControlKind::List:
      return {WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE};
  }
  return {WC_STATICW, 0};
}

void applyRange(HWND control, const LayoutRow& row) {
  const LayoutRange& r = *row.range;
  switch (row.kind) {
    case ControlKind::ScrollBar: {
      SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_POS | SIF_PAGE, r.minimum, r.maximum, 0, r.value, 0};
      SetScrollInfo(control, SB_CTL, &info, FALSE);
      break;
    }
    case ControlKind::Progress:
      SendMessageW(control, PBM_SETRANGE32, static_cast<WPARAM>(r.minimum), r.maximum);
      SendMessageW(control, PBM_SETPOS, static_cast<WPARAM>(r.value), 0);
      break;
    case ControlKind::Slider: {
      setControlRange(control, r.minimum, r.maximum);
      SendMessageW(control, TBM_SETLINESIZE, 0, r.singleStep);
      SendMessageW(control, TBM_SETPAGESIZE, 0, r.pageStep);
      if (r.tickInterval > 0) SendMessageW(control, TBM_SETTICFREQ, static_cast<WPARAM>(r.tickInterval), 0);
      setControlValue(control, r.value);
      break;
    }
    default:
      break;
  }
}

// A list's columns are its row's text, split at tabs; the whole row is chosen, not its first cell.
void addColumns(HWND list, std::string_view titles) {
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (int c = 0; !titles.empty() || c == 0; ++c) {
    const std::size_t tab = std::min(titles.find('\t'), titles.size());
    std::wstring title = widen(titles.substr(0, tab));
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = 80;
    column.pszText = title.data();
    column.iSubItem = c;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    titles = titles.substr(std::min(tab + 1, titles.size()));
  }
}

// The row's place in pixels at dpi (right and bottom being the size), relative to the window.
RECT placeOf(HWND window, const LayoutRow& row, const NamedControls& controls, int dpi) {
  const LayoutRect& g = row.geometry;
  RECT place{scaled(g.x, dpi), scaled(g.y, dpi), scaled(g.width, dpi), scaled(g.height, dpi)};
  if (HWND frame = controls.find(row.parent)) {
    RECT f{};
    GetWindowRect(frame, &f);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&f), 2);
    place.left += f.left;
    place.top += f.top;
  }
  if (place.right == 0) place.right = place.bottom = 1;  // sized to its text
  // A drop-down box's height is its list's; the closed box keeps the row's height (its items').
  if (row.kind == ControlKind::ComboBox) place.bottom = scaled(kDropListHeight, dpi);
  return place;
}

void fitToRow(HWND control, const LayoutRow& row, int dpi) {
  if (row.geometry.width == 0) setLabelText(control, windowText(control));
  if (row.kind == ControlKind::ComboBox)
    SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scaled(row.geometry.height, dpi) - 6);
}

}  // namespace

void buildControls(HWND window, std::span<const LayoutRow> rows, NamedControls& controls,
                   SliderMinimum sliders, int dpi) {
  if (dpi <= 0) dpi = windowDpi(window);
  std::vector<HWND> frames;
  const LayoutRow* previous = nullptr;
  for (const LayoutRow& row : rows) {
    Made made = kindOf(row);
    // The first option of a frame opens its group; the first control after the options ends it.
    const bool option = row.kind == ControlKind::Option;
    if (row.kind != ControlKind::Frame && previous &&
        (option != (previous->kind == ControlKind::Option) ||
         (option && std::string_view(row.parent) != previous->parent)))
      made.style |= WS_GROUP;
    if (option && row.checked) made.style |= WS_TABSTOP;
    const std::string_view text =
        row.kind == ControlKind::Picture || row.kind == ControlKind::List ? std::string_view() : row.text;
    HWND control =
        createControl(window, made.className, text, made.style, placeOf(window, row, controls, dpi),
                      static_cast<int>(controls.all().size()) + 100, made.exStyle);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont(dpi)), FALSE);
    controls.add(row.name, control);
    if (row.kind == ControlKind::Frame) frames.push_back(control);
    if (row.kind == ControlKind::Picture)
      SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(programIcon(row.geometry.width)), 0);
    fitToRow(control, row, dpi);
    // TBS_HORZ is 0: a vertical trackbar is the one with TBS_VERT.
    if (row.kind == ControlKind::Slider && sliders == SliderMinimum::Bottom && (made.style & TBS_VERT))
      SetWindowLongPtrW(control, GWLP_USERDATA, 1);
    if ((row.kind == ControlKind::Label || row.kind == ControlKind::Tag) && row.geometry.width == 0)
      SetWindowLongPtrW(control, GWLP_USERDATA, 1);
    if (row.range) applyRange(control, row);
    if ((row.kind == ControlKind::TextBox || row.kind == ControlKind::PokeBox) && row.maxLength != 32767)
      SendMessageW(control, EM_SETLIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
    if (option && row.checked) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    if (row.kind == ControlKind::List) addColumns(control, row.text);
    if (row.kind != ControlKind::Frame) previous = &row;
  }
  // A frame is no tab stop, so the tab order stays the order of placing.
  for (HWND frame : frames)
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void placeControls(HWND window, std::span<const LayoutRow> rows, const NamedControls& controls, int dpi) {
  for (const LayoutRow& row : rows) {
    HWND control = controls.find(row.name);
    if (!control) continue;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont(dpi)), FALSE);
    const RECT place = placeOf(window, row, controls, dpi);
    SetWindowPos(control, nullptr, place.left, place.top, place.right, place.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    fitToRow(control, row, dpi);
  }
}

void setLabelText(HWND label, std::string_view caption) {
  const std::wstring text = widen(caption);
  SIZE size = textExtent(label, text.empty() ? L" " : text);
  if (text.empty()) size.cx = 0;
  const int border = (GetWindowLongW(label, GWL_STYLE) & SS_SUNKEN) ? 2 : 0;
  SetWindowPos(label, nullptr, 0, 0, size.cx + 2 * border, size.cy + 2 * border, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowTextW(label, text.c_str());
  InvalidateRect(label, nullptr, TRUE);
}

std::optional<ScrollMove> scrollMove(HWND bar, WORD code, int pageStep) {
  SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &info);
  int pos = info.nPos;
  switch (code) {
    case SB_LINEUP:  // and SB_LINELEFT, as the codes of the two kinds of bar are the same
      pos -= 1;
      break;
    case SB_LINEDOWN:
      pos += 1;
      break;
    case SB_PAGEUP:
      pos -= pageStep;
      break;
    case SB_PAGEDOWN:
      pos += pageStep;
      break;
    case SB_TOP:
      pos = info.nMin;
      break;
    case SB_BOTTOM:
      pos = info.nMax;
      break;
    case SB_THUMBTRACK:
      return ScrollMove{info.nTrackPos, true};
    case SB_THUMBPOSITION:
      pos = info.nTrackPos;
      break;
    default:
      return std::nullopt;
  }
  return ScrollMove{std::clamp(pos, info.nMin, info.nMax), false};
}

int controlValue(HWND control) {
  if (hasClass(control, WC_COMBOBOXW)) return static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
  if (isScrollBar(control)) {
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(control, SB_CTL, &info);
    return info.nPos;
  }
  if (isTrackbar(control)) {
    const auto pos = static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
    return negated(control) ? -pos : pos;
  }
  return static_cast<int>(SendMessageW(control, PBM_GETPOS, 0, 0));
}

void setControlValue(HWND control, int value) {
  if (hasClass(control, WC_COMBOBOXW)) {
    SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
  } else if (isScrollBar(control)) {
    SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, value, 0};
    SetScrollInfo(control, SB_CTL, &info, TRUE);
  } else if (isTrackbar(control)) {
    SendMessageW(control, TBM_SETPOS, TRUE, negated(control) ? -value : value);
  } else {
    setProgress(control, value);
  }
}

void setControlRange(HWND control, int minimum, int maximum) {
  if (isScrollBar(control)) {
    SCROLLINFO info{sizeof(info), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(control, SB_CTL, &info, TRUE);
  } else if (isTrackbar(control)) {
    SendMessageW(control, TBM_SETRANGEMIN, FALSE, negated(control) ? -maximum : minimum);
    SendMessageW(control, TBM_SETRANGEMAX, TRUE, negated(control) ? -minimum : maximum);
  } else {
    SendMessageW(control, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
  }
}

void setControlText(HWND control, std::string_view text) {
  if (sizedToText(control)) {
    setLabelText(control, text);
    return;
  }
  setWindowText(control, text);
  // An edit box shows its text from its start, as a long one is cut at its end.
  if (hasClass(control, WC_EDITW)) SendMessageW(control, EM_SETSEL, 0, 0);
}

void setControlChecked(HWND button, bool checked) {
  SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Tab reaches a group of options at its chosen one; a disabled option, an indicator, takes no focus.
  if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && IsWindowEnabled(button)) {
    const LONG style = GetWindowLongW(button, GWL_STYLE);
    SetWindowLongW(button, GWL_STYLE, checked ? style | WS_TABSTOP : style & ~WS_TABSTOP);
  }
}

void setControlItems(HWND box, const std::vector<std::string>& items) {
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items)
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(item).c_str()));
}

}  // namespace kantelo::win32
