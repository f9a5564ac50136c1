#pragma once
// form1, the main window: the three load commands (file dialog, Load Previous, a dropped file),
// Reset APU, the tags and the upload's progress, the volume overrides, the echo-region choice, and
// the port tools. Its slots forward to MainCommands; it is the view of the load, the way to the
// driver panel, and the host of the soak check.
//
//   form1.cpp         the controls, their places and the connections of their events
//   form1_host.cpp    what the load and the soak check ask of the window; drops and close

#include <QPointer>
#include <QString>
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
class QShortcut;
class QSlider;
class QTimer;

namespace kantelo {

class DriverPanel;
class PlaylistWindow;
class VoiceView;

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

  void setDriverPanelHook(DriverPanelHook* hook) { driverPanelHook_ = hook; }
  void setMessageDisplay(MessageDisplay display) { messageDisplay_ = std::move(display); }
  // Where the window learns whether the sound is heard: a notice for the user, empty while there is
  // none to give (the port library's optional notice, for the program). Asked at the rate meter's
  // ticks until it gives one; the window then says "No sound device found" once in the status box
  // and keeps the notice as the status box's and the icon's tooltip.
  void setAudioNoticeSource(std::function<std::string()> source) { audioNoticeSource_ = std::move(source); }
  MainState& state() { return state_; }
  const MainCommands& commands() const { return *commands_; }
  // The playlist window ("Playlist...", or a folder or an archive dropped here) and the voice view
  // it opens, each created on first use.
  PlaylistWindow& playlistWindow();
  VoiceView& voiceView();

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
  // The readouts of the volume sliders and of the monitor period: tooltips, shown at once while
  // the control is being dragged.
  void showVolumeValue(std::size_t slider);
  void showMonitorPeriod(int milliseconds);
  void checkAudioNotice();
  // "Initialize": while the check runs the button stays down, and Esc or a second click stops it.
  void initializeClicked();
  void showSoakRunning(bool running);

  MainState state_;

  // Each control's object name, which the layout tests find it by, stands beside it.
  // Port panel
  std::array<QLineEdit*, 4> pokeBoxes_{};     // txtIn0..txtIn3: a typed byte goes to the input port
  std::array<QLineEdit*, 4> monitorBoxes_{};  // txtOut0..txtOut3: the output ports as read
  QScrollBar* monitorPeriod_ = nullptr;       // HScroll1: the monitor's period in ms, 0 for idle
  IntervalTimer* monitorTimer_ = nullptr;     // tmrReadport
  // Load row and progress
  QPushButton* resetButton_ = nullptr;         // cmdReset
  QPushButton* loadButton_ = nullptr;          // cmdLoadAPU
  QPushButton* loadPreviousButton_ = nullptr;  // cmdLoadPrev
  QProgressBar* uploadProgress_ = nullptr;     // apuLoad
  // Tags
  QLabel* gameTag_ = nullptr;    // lblGame
  QLabel* songTag_ = nullptr;    // lblSong
  QLabel* artistTag_ = nullptr;  // lblArtist
  // Status boxes, rate meter and script box
  QLineEdit* rateBox_ = nullptr;          // txtReadSpeed: the rate meter's bytes per second
  QLineEdit* statusBox_ = nullptr;        // txtUploadSpeed: the load's and the soak check's status
  QTimer* meterTimer_ = nullptr;          // Timer1: the rate meter's tick
  QPlainTextEdit* scriptEdit_ = nullptr;  // Text1: the port script
  // Echo-region choice (Option1..Option3), in the order the window tests them when it loads
  struct EchoOption {
    QRadioButton* button;
    std::int32_t mode;
  };
  std::array<EchoOption, 3> echoOptions_{};
  // Volume overrides and soak check
  std::array<QSlider*, kVolumeSliders.size()> volumeSliders_{};  // Slider1..Slider4
  std::array<QString, kVolumeSliders.size()> volumeNotes_;       // Get Vol's note on a clipped reading
  QPushButton* getVolButton_ = nullptr;                          // Command1
  QPushButton* hideButton_ = nullptr;                            // cmdHide
  QPushButton* soakButton_ = nullptr;                            // Initialize: starts or stops the check
  QPushButton* playlistButton_ = nullptr;                        // cmdPlaylist: opens the playlist window

  std::unique_ptr<QtScriptBox> scriptBox_;  // the script runner's view of scriptEdit_
  std::unique_ptr<MainCommands> commands_;
  std::unique_ptr<DriverPanel> driverPanel_;    // frmToP, created on first use
  DriverPanelHook* driverPanelHook_ = nullptr;  // driverPanel_ unless a test put its own in
  ApuPortLibrary& port_;
  Clock& clock_;
  std::unique_ptr<PlaylistWindow> playlistWindow_;
  std::unique_ptr<VoiceView> voiceView_;
  MessageDisplay messageDisplay_;
  std::function<std::string()> audioNoticeSource_;  // null once its notice has been shown
  QLabel* image_ = nullptr;                         // Image1
  QShortcut* stopSoakKey_ = nullptr;                // Esc, while the soak check runs
  QPointer<QWidget> focusBeforeLoad_;               // a load control that had the focus when a load began
};

}  // namespace kantelo
