#pragma once
// PanelLogic: what the driver control panel does, apart from drawing it. The window forwards every
// control event here and shows what the logic tells it through PanelView.

#include <array>
#include <functional>
#include <string>

#include "driver/driver_channel.h"
#include "driver/panel_tables.h"

namespace kantelo {

class PanelView : public DriverDisplay {
 public:
  // Moves the setting's control to value (a slider position, or the option to select). The
  // control's own change event may call back into PanelLogic::setSetting with the same value.
  virtual void showSetting(Setting setting, int value) = 0;
  virtual void setVolumeText(const std::string& text) = 0;    // lblVOL
  virtual void setPauseCaption(const std::string& text) = 0;  // cmdPause
};

class PanelLogic {
 public:
  // gameTag: the game tag of the song loaded last.
  PanelLogic(ApuPortLibrary& port, Clock& clock, PanelView& view, std::function<std::string()> gameTag);

  // A setting changed to value (clamped to its range): sends its command when the value differs
  // from the one held, and moves the control to it. Sliders and the scroll bar report here.
  void setSetting(Setting setting, int value);
  // An option button clicked: selects it and sends its command, even when it was selected.
  void clickOption(Setting group, int option);

  void clickPlay();
  void clickStop();
  void clickPause();
  void pressFastForward() { sendFrame(frames::fastForward(true)); }
  void releaseFastForward() { sendFrame(frames::fastForward(false)); }
  // Command1, "Reset": every setting back to its initial value.
  void clickReset();
  // cboGEDSP: a name picked from the list; other texts do nothing.
  void pickPreset(const std::string& text);

  int value(Setting setting) const { return values_[index(setting)]; }
  // lblVOL: the volume as the bar shows it.
  std::string volumeText() const { return std::to_string(-value(Setting::Volume)); }
  const std::string& pauseCaption() const { return pauseCaption_; }
  DriverChannel& channel() { return channel_; }

 private:
  // The setting's single-control handler: its row of the command table for its current value.
  void runSetting(Setting setting);
  void writeFrame(const DriverFrame& frame) { channel_.writeParameters(frame.p1, frame.p2, frame.p3); }
  // sendCommand and, where the row says so, the flip.
  void issue(const DriverFrame& frame);
  void sendFrame(const DriverFrame& frame);
  // Runs a sequence of commands and waits; a driver that stops answering ends it with a status.
  void runSequence(const std::function<void(std::uint8_t& portstate)>& body);
  bool driverGameLoaded() const;

  PanelView& view_;
  std::function<std::string()> gameTag_;
  DriverChannel channel_;
  std::array<int, kSettingCount> values_{};
  std::string pauseCaption_ = "Pause";
};

}  // namespace kantelo
