#pragma once
// frmToP, the Tales of Phantasia / Star Ocean control panel: the sound driver's remote control and
// its live status display. The window only draws; every event goes to PanelLogic.
//
// Control arrays carry their index in the object name: "SldGraficEqualizer0".."SldGraficEqualizer8",
// "optOutput0".."optOutput2", "optTACT0".."optTACT10".

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "driver/panel_logic.h"
#include "port/port_library.h"
#include "ui/driver_panel_hook.h"

class QAbstractSlider;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTimer;

namespace kantelo {

// The option buttons of a group setting (output mode, DSP effect): one for each value of its range.
constexpr std::size_t optionCount(Setting group) {
  return static_cast<std::size_t>(kSettings[index(group)].maximum - kSettings[index(group)].minimum + 1);
}

class FrmToP final : public QWidget, private PanelView {
  Q_OBJECT

 public:
  // gameCaption reads the main window's game label. The panel has no owner window.
  FrmToP(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption);
  ~FrmToP() override;

  // Moves the panel beside the window (right of it, else left of it, else below it), kept on the
  // window's screen.
  void placeBeside(const QWidget& window);

  PanelLogic& logic() { return logic_; }
  QTimer* pollTimer() const { return pollTimer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void connectControls();
  // Runs a handler; a failure it does not handle itself is shown, and the program goes on.
  void guarded(const std::function<void()>& handler);

  // PanelView.
  bool panelVisible() const override;
  void setPatternText(const std::string& text) override;
  void selectTact(int index) override;
  void setLoopText(const std::string& text) override;
  void setStatus(const std::string& text) override;
  void setPollRunning(bool running) override;
  void showSetting(Setting setting, int value) override;
  void setVolumeText(const std::string& text) override;
  void setPauseCaption(const std::string& text) override;

  // Each control's object name, which the tests find it by, stands beside it.
  QScrollBar* volumeBar_ = nullptr;                                          // vsVOL
  std::array<QSlider*, kBandCount> bandSliders_{};                           // SldGraficEqualizer0..8
  QSlider* panSlider_ = nullptr;                                             // sldPan
  QSlider* transSlider_ = nullptr;                                           // sldTrans
  QSlider* pitchSlider_ = nullptr;                                           // sldPitch
  std::array<QRadioButton*, optionCount(Setting::Output)> outputOptions_{};  // optOutput0..2
  std::array<QRadioButton*, optionCount(Setting::Effect)> effectOptions_{};  // optReverb, optDry, optPanDelay
  QComboBox* presetBox_ = nullptr;                  // cboGEDSP: the equaliser presets
  QPushButton* resetButton_ = nullptr;              // Command1
  QPushButton* pauseButton_ = nullptr;              // cmdPause
  QPushButton* fastForwardButton_ = nullptr;        // cmdFastForward
  QPushButton* playButton_ = nullptr;               // cmdPlay
  QPushButton* stopButton_ = nullptr;               // Stop
  QLabel* volumeLabel_ = nullptr;                   // lblVOL
  QLabel* patternLabel_ = nullptr;                  // lblPattern
  QLabel* loopLabel_ = nullptr;                     // lblLoop
  QLabel* statusLabel_ = nullptr;                   // lblStatus: why the last sequence stopped
  std::array<QRadioButton*, 11> tactIndicators_{};  // optTACT0..10, display only
  QTimer* pollTimer_ = nullptr;                     // Timer1: the driver's status poll

  // The control of each slider setting (null for the two option groups).
  std::array<QAbstractSlider*, kSettingCount> sliderOf_{};
  // True while a preset is being applied: its band changes keep the preset's name in the box, any
  // other band change (a drag, Reset) clears it.
  bool applyingPreset_ = false;

  PanelLogic logic_;
};

// The panel as the main window reaches it: created on first use, unloaded when the main window
// closes. Until it exists there is no poll to stop and nothing to hide.
class DriverPanel final : public DriverPanelHook {
 public:
  // beside: the main window, next to which the panel opens the first time it is shown.
  DriverPanel(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption,
              const QWidget* beside = nullptr);
  ~DriverPanel() override;

  void stopDriverPoll() override;
  void checkStateType() override;
  void setDriverPanelVisible(bool visible) override;
  void closeDriverPanel() override;

  // The window, or null before its first use and after the main window closed.
  FrmToP* window() const { return panel_.get(); }

 private:
  FrmToP& panel();

  ApuPortLibrary& port_;
  Clock& clock_;
  std::function<std::string()> gameCaption_;
  const QWidget* beside_;
  std::unique_ptr<FrmToP> panel_;
  bool placed_ = false;
};

}  // namespace kantelo
