#pragma once
// The driver panel as the main window has it: created on first use, opened beside the main window
// the first time it is shown, hidden when a song of another game loads or the APU is reset, and
// gone with the main window.

#include <functional>
#include <memory>
#include <optional>

#include "control/panel_presenter.h"
#include "upload/driver_handover.h"

namespace kantelo {

// A rectangle on the desktop, in pixels.
struct ScreenRect {
  int x, y, width, height;
};

// Where a panel of size width x height goes beside window: right of it, else left, else below,
// else above, the first side where it fits inside room (the screen's free area); on a screen too
// small for that, the side that, pushed into room, covers least of the window. The panel's place.
ScreenRect placeBeside(const ScreenRect& window, int width, int height, const ScreenRect& room);

// The toolkit's panel window as the life cycle handles it.
class PanelWindow {
 public:
  virtual ~PanelWindow() = default;
  virtual PanelPresenter& presenter() = 0;
  // Shown without taking the focus from the main window.
  virtual void show() = 0;
  virtual void hide() = 0;
  // Its outer rectangle, title bar and borders included.
  virtual ScreenRect frame() const = 0;
  virtual void moveTo(int x, int y) = 0;
};

// The panel as the main window reaches it: what the load asks, and the closing.
class DriverPanelHook : public DriverHandover {
 public:
  // The main window is closing: no window of the program may stay.
  virtual void closeDriverPanel() = 0;
};

class DriverPanel final : public DriverPanelHook {
 public:
  using Factory = std::function<std::unique_ptr<PanelWindow>()>;
  // The main window's outer rectangle and its screen's free area, if it has them yet.
  struct Beside {
    ScreenRect window;
    ScreenRect room;
  };
  DriverPanel(Factory make, std::function<std::optional<Beside>()> beside);
  ~DriverPanel() override;

  void stopDriverPoll() override;
  void checkStateType() override;
  void setDriverPanelVisible(bool visible) override;
  void closeDriverPanel() override;

  // The window, or null before its first use and after the main window closed.
  PanelWindow* window() const { return panel_.get(); }

 private:
  PanelWindow& panel();

  Factory make_;
  std::function<std::optional<Beside>()> beside_;
  std::unique_ptr<PanelWindow> panel_;
  bool placed_ = false;
};

}  // namespace kantelo
