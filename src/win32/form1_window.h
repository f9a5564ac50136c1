#pragma once
// form1 as a native Win32 window: a view of MainPresenter built from the same layout table as the
// Qt window. What its controls show is set by the presenter and their events go to it; the window
// adds the toolkit's part: the file dialog, drops, tooltips, the timers and the dialog manager's
// keys.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "control/driver_panel.h"
#include "control/main_presenter.h"
#include "port/port_library.h"
#include "win32/control_setters.h"
#include "win32/controls.h"
#include "win32/script_box.h"

namespace kantelo::win32 {

class FrmToPWindow;
class VoiceWindow;
class PlaylistWindow;

class Form1Window final : public TopLevelWindow, public ControlSetters<MainWindowView> {
 public:
  using LoadFactory = MainPresenter::LoadFactory;
  // Shows one message box with an OK button; tests, which cannot answer a modal box, replace it.
  using MessageDisplay = std::function<void(const std::string& title, const std::string& text)>;

  static constexpr UINT_PTR kMeterTimer = 1;    // Timer1, every 100 ms
  static constexpr UINT_PTR kMonitorTimer = 2;  // tmrReadport, at HScroll1's period

  // Creates the window hidden.
  Form1Window(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad = MainCommands::loader);
  ~Form1Window() override;
  void show(int how = SW_SHOW);
  // Ends the message loop when the window has gone (the program's window; tests keep theirs).
  void quitOnClose(bool quit) { quitOnClose_ = quit; }

  // Also the driver panel's.
  void setMessageDisplay(const MessageDisplay& display);
  void setAudioNoticeSource(std::function<std::string()> source) {
    presenter_->setAudioNoticeSource(std::move(source));
  }
  MainPresenter& presenter() { return *presenter_; }
  MainState& state() { return presenter_->state(); }
  DriverPanel& driverPanel() { return *driverPanel_; }

  // Whether the port monitor's timer is ticking.
  bool monitorActive() const { return monitorActive_; }
  // The driver panel's window, or null before its first use and after the main window closed.
  FrmToPWindow* driverPanelWindow() const;
  // The voice view ("Voices..."), made on first use, over this window's port and last song.
  VoiceWindow& voiceWindow();
  // The playlist window ("Playlist...", or a folder or an archive dropped here), made on first use.
  PlaylistWindow& playlistWindow();

 private:
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void command(HWND control, WORD code);
  void scrollMonitor(WORD code);
  void dropped(HDROP drop);

  // MainWindowView, for the presenter only
  void setTimer(std::string_view timer, int periodMs) override;
  void listenForEscape(bool) override {}  // Esc always reaches the window through the dialog manager
  std::optional<std::string> chooseFile(const form1::FileFilter& filter) override;
  void showMessage(const std::string& title, const std::string& text) override {
    messageDisplay_(title, text);
  }
  void yield() override { pumpMessages(); }
  void showPlaylist() override;
  void showVoiceView() override;
  void openPlaylist(const std::filesystem::path& path) override;

  ApuPortLibrary& port_;
  Clock& clock_;
  std::unique_ptr<PlaylistWindow> playlistWindow_;

  bool monitorActive_ = false;
  bool quitOnClose_ = false;
  std::vector<std::string> pendingDrop_;

  std::unique_ptr<Win32ScriptBox> scriptBox_;
  std::unique_ptr<DriverPanel> driverPanel_;
  std::unique_ptr<MainPresenter> presenter_;
  MessageDisplay messageDisplay_;
  MessageDisplay panelDisplay_;               // the driver panel's, once a caller has set one
  std::unique_ptr<VoiceWindow> voiceWindow_;  // after the presenter: it reads the last song through it
};

}  // namespace kantelo::win32
