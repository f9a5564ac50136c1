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

class FrmToP final : public QWidget, private PanelView {
  Q_OBJECT

 public:
  // gameCaption reads the main window's game label. The panel has no owner window.
  FrmToP(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption);
  ~FrmToP() override;

  PanelLogic& logic() { return logic_; }
  QTimer* pollTimer() const { return Timer1; }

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

  QScrollBar* vsVOL = nullptr;
  std::array<QSlider*, kBandCount> SldGraficEqualizer{};
  QSlider* sldPan = nullptr;
  QSlider* sldTrans = nullptr;
  QSlider* sldPitch = nullptr;
  std::array<QRadioButton*, 3> optOutput{};
  QRadioButton* optReverb = nullptr;
  QRadioButton* optDry = nullptr;
  QRadioButton* optPanDelay = nullptr;
  QComboBox* cboGEDSP = nullptr;
  QPushButton* Command1 = nullptr;  // "Reset"
  QPushButton* cmdPause = nullptr;
  QPushButton* cmdFastForward = nullptr;
  QPushButton* cmdPlay = nullptr;
  QPushButton* Stop = nullptr;
  QLabel* lblVOL = nullptr;
  QLabel* lblPattern = nullptr;
  QLabel* lblLoop = nullptr;
  QLabel* lblStatus = nullptr;  // why the last command sequence stopped, if it did
  std::array<QRadioButton*, 11> optTACT{};
  QTimer* Timer1 = nullptr;

  // The control of each slider setting (null for the two option groups) and of each option.
  std::array<QAbstractSlider*, kSettingCount> sliderOf_{};
  std::array<QRadioButton*, 3> effectOptions_{};

  PanelLogic logic_;
};

// The panel as the main window reaches it: created on first use, unloaded when the main window
// closes. Until it exists there is no poll to stop and nothing to hide.
class DriverPanel final : public DriverPanelHook {
 public:
  DriverPanel(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption);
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
  std::unique_ptr<FrmToP> panel_;
};

}  // namespace kantelo
