#pragma once
// The Qt windows' controls made from their layout rows: one small factory per kind of control.

#include <QWidget>
#include <span>

#include "control/window_layouts.h"

namespace kantelo {

// The property a label made to fit its text carries, so that it keeps fitting its texts.
inline constexpr char kSizedToText[] = "sizedToText";

// Makes every row's control, in the rows' order (which is the tab order), under the window or the
// frame the row names, each with the row's name as its object name.
void buildControls(QWidget& window, std::span<const LayoutRow> rows,
                   SliderMinimum sliders = SliderMinimum::Bottom);

}  // namespace kantelo
