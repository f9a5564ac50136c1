#pragma once
// The driver control panel (frmToP) as the main window reaches it. The panel registers itself
// with Form1::setDriverPanelHook; until one is registered the main window has no panel, and the
// calls below are skipped.

#include "upload/driver_handover.h"

namespace kantelo {

class DriverPanelHook : public DriverHandover {
 public:
  // The main window is closing: no window of the program may stay.
  virtual void closeDriverPanel() = 0;
};

}  // namespace kantelo
