#pragma once
// The driver panel (frmToP) apart from any toolkit: every rule of the window lives here (which
// control shows which setting, the labels, the preset box, the status line and its tooltip, the
// poll timer, failures shown in a box), and the toolkit's window is a PanelWindowView that sets
// what it is told and forwards its events.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "control/control_view.h"
#include "driver/panel_logic.h"
#include "port/port_library.h"

namespace kantelo {

namespace frm_to_p {
inline constexpr std::string_view kVolumeLabel = "lblVOL";
inline constexpr std::string_view kPattern = "lblPattern";
inline constexpr std::string_view kLoop = "lblLoop";
inline constexpr std::string_view kStatus = "lblStatus";
inline constexpr std::string_view kPause = "cmdPause";
inline constexpr std::string_view kPresets = "cboGEDSP";
inline constexpr std::string_view kReset = "Command1";
inline constexpr std::string_view kFastForward = "cmdFastForward";
inline constexpr std::string_view kPlay = "cmdPlay";
inline constexpr std::string_view kStop = "Stop";
inline constexpr std::array<std::string_view, 11> kTact = {"optTACT0", "optTACT1", "optTACT2", "optTACT3",
                                                           "optTACT4", "optTACT5", "optTACT6", "optTACT7",
                                                           "optTACT8", "optTACT9", "optTACT10"};
inline constexpr std::array<std::string_view, 3> kOutputOptions = {"optOutput0", "optOutput1", "optOutput2"};
inline constexpr std::array<std::string_view, 3> kEffectOptions = {"optReverb", "optDry", "optPanDelay"};
// The slider or scroll bar of each setting, empty for the two option groups.
inline constexpr std::array<std::string_view, kSettingCount> kSliders = [] {
  std::array<std::string_view, kSettingCount> t{};
  t[index(Setting::Volume)] = "vsVOL";
  constexpr std::string_view bands[] = {"SldGraficEqualizer0", "SldGraficEqualizer1", "SldGraficEqualizer2",
                                        "SldGraficEqualizer3", "SldGraficEqualizer4", "SldGraficEqualizer5",
                                        "SldGraficEqualizer6", "SldGraficEqualizer7", "SldGraficEqualizer8"};
  for (int b = 0; b < kBandCount; ++b) t[index(bandSetting(b))] = bands[b];
  t[index(Setting::Pan)] = "sldPan";
  t[index(Setting::Trans)] = "sldTrans";
  t[index(Setting::Pitch)] = "sldPitch";
  return t;
}();
inline constexpr int kPollMilliseconds = 25;
// The status line says in red why the last sequence stopped (0xRRGGBB).
inline constexpr unsigned kStatusColour = 0xB00000;
// The widest texts of the status line and of the labels the poll writes (their fonts are fitted
// to them): the poll writes the port's byte in decimal, up to three digits.
inline constexpr std::pair<std::string_view, std::string_view> kWidestTexts[] = {
    {kStatus, "No answer to command 29"}, {kLoop, "Loop Count: 255"}, {kPattern, "Pattern #: 255"}};
}  // namespace frm_to_p

// The panel's title: the driver games' names, as their game labels read them, then "Control Panel".
std::string panelTitle();

// What the presenter asks of the toolkit's panel window besides its controls, which are named as
// in frm_to_p.
class PanelWindowView : public ControlView {
 public:
  // The poll's timer: ticks every periodMs, or none for 0.
  virtual void setPollTimer(int periodMs) = 0;
  virtual bool isShown() const = 0;
  virtual void showMessage(const std::string& title, const std::string& text) = 0;
};

class PanelPresenter final : private PanelView {
 public:
  // gameTag: the game tag of the song loaded last.
  PanelPresenter(ApuPortLibrary& port, Clock& clock, PanelWindowView& view,
                 std::function<std::string()> gameTag);

  // The window has been built: the preset list filled, the TACT indicators shown as such, and the
  // labels agreeing with the controls from the start.
  void opened();

  // The window's events; a failure a handler does not deal with itself is shown in a box. A click
  // or a value reaches the control's rule by the control's name; a name with no rule is ignored.
  void clicked(std::string_view control);
  void valueChanged(std::string_view control, int value);
  void sliderMoved(Setting setting, int value);
  void optionClicked(Setting group, int option);
  void playClicked();
  void stopClicked();
  void pauseClicked();
  void resetClicked();
  void fastForward(bool pressed);
  // A name picked from the preset list (a typed name applies nothing).
  void presetPicked(const std::string& name);
  void pollTick();

  PanelLogic& logic() { return logic_; }
  DriverChannel& channel() { return logic_.channel(); }

 private:
  void guarded(const std::function<void()>& handler);

  // PanelView
  bool panelVisible() const override { return view_.isShown(); }
  void setPatternText(const std::string& text) override { view_.setText(frm_to_p::kPattern, text); }
  void selectTact(int index) override;
  void setLoopText(const std::string& text) override { view_.setText(frm_to_p::kLoop, text); }
  void setStatus(const std::string& text) override;
  void setPollRunning(bool running) override;
  void showSetting(Setting setting, int value) override;
  void setVolumeText(const std::string& text) override { view_.setText(frm_to_p::kVolumeLabel, text); }
  void setPauseCaption(const std::string& text) override { view_.setText(frm_to_p::kPause, text); }

  PanelWindowView& view_;
  // True while a preset is being applied: its band changes keep the preset's name in the box, any
  // other band change (a drag, Reset) clears it.
  bool applyingPreset_ = false;
  PanelLogic logic_;
};

}  // namespace kantelo
