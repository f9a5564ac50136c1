/*
 * Creates the panel window on demand and chooses where it first appears. Showing it or checking
 * the state type builds the window through make_ if there is none; stopping the poll or hiding
 * acts only on a window that exists. Closing resets panel_ and placed_ together, so a window built
 * later is placed anew.
 */
#include "control/driver_panel.h"

#include <algorithm>

namespace kantelo {

namespace {

bool inside(const ScreenRect& r, const ScreenRect& room) {
  return r.x >= room.x && r.y >= room.y && r.x + r.width <= room.x + room.width &&
         r.y + r.height <= room.y + room.height;
}

long long overlap(const ScreenRect& a, const ScreenRect& b) {
  const long long w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const long long h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Both extents must be positive: rectangles apart on both axes give two negatives, whose product
  // would pass for covered area.
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

ScreenRect placeBeside(const ScreenRect& window, int width, int height, const ScreenRect& room) {
  constexpr int kGap = 8;
  const ScreenRect sides[] = {{window.x + window.width + kGap, window.y, width, height},
                              {window.x - kGap - width, window.y, width, height},
                              {window.x, window.y + window.height + kGap, width, height},
                              {window.x, window.y - kGap - height, width, height}};
  ScreenRect best = sides[0];
  long long leastCovered = -1;
  for (ScreenRect at : sides) {
    if (inside(at, room)) return at;
    // The inner max keeps the upper bound from falling below the lower, as std::clamp requires: a
    // panel 1000 wide in a room 800 wide at x 0 gets bounds 0 and 0, so it starts at the left
    // edge.
    at.x = std::clamp(at.x, room.x, std::max(room.x, room.x + room.width - width));
    at.y = std::clamp(at.y, room.y, std::max(room.y, room.y + room.height - height));
    const long long covered = overlap(at, window);
    if (leastCovered < 0 || covered < leastCovered) {
      leastCovered = covered;
      best = at;
    }
  }
  return best;
}

DriverPanel::DriverPanel(Factory make, std::function<std::optional<Beside>()> beside)
    : make_(std::move(make)), beside_(std::move(beside)) {}

DriverPanel::~DriverPanel() = default;

PanelWindow& DriverPanel::panel() {
  if (!panel_) panel_ = make_();
  return *panel_;
}

void DriverPanel::stopDriverPoll() {
  if (panel_) panel_->presenter().channel().stopPoll();
}

void DriverPanel::checkStateType() {
  panel().presenter().channel().checkStateType();
}

void DriverPanel::setDriverPanelVisible(bool visible) {
  if (!visible) {
    if (panel_) panel_->hide();
    return;
  }
  PanelWindow& p = panel();
  if (!placed_) {
    if (const std::optional<Beside> beside = beside_()) {
      const ScreenRect own = p.frame();
      const ScreenRect at = placeBeside(beside->window, own.width, own.height, beside->room);
      p.moveTo(at.x, at.y);
    }
    // Set even when beside_ gave nothing, so later shows leave the window where it is.
    placed_ = true;
  }
  p.show();
}

void DriverPanel::closeDriverPanel() {
  panel_.reset();
  placed_ = false;
}

}  // namespace kantelo
