#pragma once
// form1, the main window, as a Qt view of MainPresenter: its controls are built from the layout
// table, what they show is set by the presenter, and their events go to it. The window adds the
// toolkit's part: the file dialog, drops, the timers' ticks, and the way to the driver panel and
// the player's windows.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "control/driver_panel.h"
#include "control/main_presenter.h"
#include "port/port_library.h"
#include "ui/control_setters.h"
#include "ui/interval_timer.h"
#include "ui/script_box.h"

class QShortcut;
class QTimer;

namespace kantelo {

class PlaylistWindow;
class VoiceView;

class Form1 : public QWidget, public DriverHandover, public ControlSetters<MainWindowView> {
  Q_OBJECT

 public:
  using LoadFactory = MainPresenter::LoadFactory;
  // Shows one message box with an OK button; tests, which cannot answer a modal box, replace it.
  using MessageDisplay = std::function<void(const std::string& title, const std::string& text)>;

  Form1(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad = MainCommands::loader,
        QWidget* parent = nullptr);
  ~Form1() override;

  // The driver panel the load reaches; a test may put its own in.
  void setDriverPanelHook(DriverPanelHook* hook) { driverPanelHook_ = hook; }
  void setMessageDisplay(MessageDisplay display) { messageDisplay_ = std::move(display); }
  void setAudioNoticeSource(std::function<std::string()> source) {
    presenter_->setAudioNoticeSource(std::move(source));
  }
  MainPresenter& presenter() { return *presenter_; }
  MainState& state() { return presenter_->state(); }
  const MainCommands& commands() const { return presenter_->commands(); }
  // The playlist window ("Playlist...", or a folder or an archive dropped here) and the voice view
  // it opens, each created on first use.
  PlaylistWindow& playlistWindow();
  VoiceView& voiceView();

  // DriverHandover: to the driver panel, once one has registered itself.
  void stopDriverPoll() override;
  void checkStateType() override;
  void setDriverPanelVisible(bool visible) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void connectEvents();

  // MainWindowView, for the presenter only
  void setTimer(std::string_view timer, int periodMs) override;
  void listenForEscape(bool listen) override;
  std::optional<std::string> chooseFile(const form1::FileFilter& filter) override;
  void showMessage(const std::string& title, const std::string& text) override {
    messageDisplay_(title, text);
  }
  void yield() override;
  void showPlaylist() override;
  void showVoiceView() override;
  void openPlaylist(const std::filesystem::path& path) override;

  ApuPortLibrary& port_;
  Clock& clock_;
  MessageDisplay messageDisplay_;
  IntervalTimer* monitorTimer_ = nullptr;  // tmrReadport
  QTimer* meterTimer_ = nullptr;           // Timer1: the rate meter's tick
  QShortcut* stopSoakKey_ = nullptr;       // Esc, while the soak check runs
  std::unique_ptr<QtScriptBox> scriptBox_;
  std::unique_ptr<DriverPanel> driverPanel_;    // frmToP, created on first use
  DriverPanelHook* driverPanelHook_ = nullptr;  // driverPanel_ unless a test put its own in
  std::unique_ptr<MainPresenter> presenter_;
  std::unique_ptr<PlaylistWindow> playlistWindow_;
  std::unique_ptr<VoiceView> voiceView_;
};

}  // namespace kantelo
