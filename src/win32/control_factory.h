#pragma once
// The native windows' controls made from their layout rows: one small factory per kind of control,
// and the few reads and writes whose encoding differs by kind.

#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/window_layouts.h"
#include "win32/controls.h"

namespace kantelo::win32 {

// Makes every row's control on window, in the rows' order (which is the tab order), each under its
// name in controls. A frame's controls are placed relative to it, and frames go beneath what they
// hold. A trackbar keeps its minimum at the top: vertical sliders with their minimum at the bottom
// hold their values negated. Option buttons of a frame form one group, reached by Tab at the
// checked one. Places, sizes and fonts are the rows' at dpi (0: the window's).
void buildControls(HWND window, std::span<const LayoutRow> rows, NamedControls& controls,
                   SliderMinimum sliders, int dpi = 0);

// Places the controls buildControls made from rows again, with their fonts, at dpi.
void placeControls(HWND window, std::span<const LayoutRow> rows, const NamedControls& controls, int dpi);

// A label sized to its text (and to its border, for a tag) before the text goes in: it is then
// drawn once, whole, at its new size.
void setLabelText(HWND label, std::string_view text);

// Where a scroll bar's notification (WM_HSCROLL's or WM_VSCROLL's code) moves it: the position,
// within the bar's range, and whether the thumb is still being dragged; nothing for a code that
// moves nothing.
struct ScrollMove {
  int position;
  bool dragging;
};
std::optional<ScrollMove> scrollMove(HWND bar, WORD code, int pageStep);

// A slider's or scroll bar's position and a progress bar's, in the row's range, or a combo box's
// chosen item (-1: none). A progress bar is drawn at most every 40 ms, and once more after its last
// step.
int controlValue(HWND control);
void setControlValue(HWND control, int value);
// A slider's, scroll bar's or progress bar's range, its value kept inside it.
void setControlRange(HWND control, int minimum, int maximum);

// What the windows' views set, by kind: a label made to fit its text keeps fitting it (see
// setLabelText), an edit box shows its text from the start; an option button checked becomes its
// group's tab stop; a combo box's list, none of its items chosen.
void setControlText(HWND control, std::string_view text);
void setControlChecked(HWND button, bool checked);
void setControlItems(HWND box, const std::vector<std::string>& items);

}  // namespace kantelo::win32
