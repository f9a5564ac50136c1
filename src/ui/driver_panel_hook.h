#pragma once
// The driver control panel (frmToP) as the main window reaches it. The panel registers itself
// with Form1::setDriverPanelHook; until one is registered the main window has no panel, and the
// calls below are skipped.

namespace kantelo {

class DriverPanelHook {
 public:
  virtual ~DriverPanelHook() = default;
  virtual void stopDriverPoll() = 0;
  // The driver channel's polarity probe; it ends by starting the status poll.
  virtual void checkStateType() = 0;
  virtual void setDriverPanelVisible(bool visible) = 0;
  // The main window is closing: no window of the program may stay.
  virtual void closeDriverPanel() = 0;
};

}  // namespace kantelo
