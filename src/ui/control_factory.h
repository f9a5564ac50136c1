#pragma once
// The Qt windows' controls made from their layout rows: one small factory per kind of control.

#include <QWidget>
#include <span>

#include "control/window_layouts.h"

namespace kantelo {

// Makes every row's control, in the rows' order (which is the tab order), under the window or the
// frame the row names, and returns them by name: window->findChild finds the same.
void buildControls(QWidget& window, std::span<const LayoutRow> rows);

}  // namespace kantelo
