#pragma once
// form1, the main window: the three load commands (file dialog, Load Previous, a dropped file),
// Reset APU, the tags and the upload's progress, the volume overrides, the echo-region choice, and
// the port tools. Its slots forward to MainCommands; it is the view of the load, the way to the
// driver panel, and the host of the soak check.
//
//   form1.cpp         the controls, their places and the connections of their events
//   form1_host.cpp    what the load and the soak check ask of the window; drops and close

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "control/main_commands.h"
#include "port/port_library.h"
#include "tools/soak_check.h"
#include "ui/driver_panel_hook.h"
#include "ui/interval_timer.h"
#include "ui/script_box.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSlider;
class QTimer;

namespace kantelo {

class DriverPanel;

class Form1 : public QWidget, public LoadView, public DriverHandover, public SoakCheckHost {
  Q_OBJECT

 public:
  // Builds the load operation for this window, its state and the port.
  using LoadFactory =
      std::function<MainCommands::Load(ApuPortLibrary&, LoadView&, DriverHandover&, MainState&, Clock&)>;
  // Shows one message box with an OK button; tests, which cannot answer a modal box, replace it.
  using MessageDisplay = std::function<void(const std::string& title, const std::string& text)>;

  // The file dialog's filter.
  static constexpr const char* kSpcFilter = "SPC Files (*.sp?)";

  Form1(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad = MainCommands::loader,
        QWidget* parent = nullptr);
  ~Form1() override;

  void setDriverPanelHook(DriverPanelHook* hook) { driverPanel_ = hook; }
  void setMessageDisplay(MessageDisplay display) { messageDisplay_ = std::move(display); }
  MainState& state() { return state_; }

  // LoadView
  void setTagCaption(TagLabel label, const std::string& caption) override;
  std::string gameCaption() const override;
  std::array<int, 4> volumeSliders() const override;
  void setProgress(int value) override;
  void setStatusText(const std::string& text) override;  // also the soak check's
  void setPokeText(int port, const std::string& text) override;
  void showMessage(const std::string& title, const std::string& text) override;
  void enablebuttons(bool enabled) override;
  void yield() override;  // also the soak check's

  // DriverHandover: to the driver panel, once one has registered itself.
  void stopDriverPoll() override;
  void checkStateType() override;
  void setDriverPanelVisible(bool visible) override;

  // SoakCheckHost
  void hideSoakButtons() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void connectEvents();
  void windowLoaded();
  void loadFromDialog();
  void getVol();
  void monitorTick();

  MainState state_;

  // Port panel
  std::array<QLineEdit*, 4> txtIn_{};
  std::array<QLineEdit*, 4> txtOut_{};
  QScrollBar* HScroll1_ = nullptr;
  IntervalTimer* tmrReadport_ = nullptr;
  // Load row and progress
  QPushButton* cmdReset_ = nullptr;
  QPushButton* cmdLoadAPU_ = nullptr;
  QPushButton* cmdLoadPrev_ = nullptr;
  QProgressBar* apuLoad_ = nullptr;
  // Tags
  QLabel* lblGame_ = nullptr;
  QLabel* lblSong_ = nullptr;
  QLabel* lblArtist_ = nullptr;
  // Status boxes, rate meter and script box
  QLineEdit* txtReadSpeed_ = nullptr;
  QLineEdit* txtUploadSpeed_ = nullptr;
  QTimer* Timer1_ = nullptr;
  QPlainTextEdit* Text1_ = nullptr;
  // Echo-region choice, in the order the window tests them when it loads
  struct EchoOption {
    QRadioButton* button;
    std::int32_t mode;
  };
  std::array<EchoOption, 3> echoOptions_{};
  // Volume overrides and soak check
  std::array<QSlider*, 4> sliders_{};
  QPushButton* Command1_ = nullptr;
  QPushButton* cmdHide_ = nullptr;
  QPushButton* Initialize_ = nullptr;

  std::unique_ptr<QtScriptBox> scriptBox_;
  std::unique_ptr<MainCommands> commands_;
  std::unique_ptr<DriverPanel> frmToP_;  // the driver panel, registered as the hook below
  DriverPanelHook* driverPanel_ = nullptr;
  MessageDisplay messageDisplay_;
};

}  // namespace kantelo
