#pragma once
// form1 as a native Win32 window: a view of MainPresenter built from the same layout table as the
// Qt window. What its controls show is set by the presenter and their events go to it; the window
// adds the toolkit's part: the file dialog, drops, tooltips, the timers and the dialog manager's
// keys.

#include <windows.h>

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
#include "win32/controls.h"

namespace kantelo::win32 {

class FrmToPWindow;
class VoiceWindow;
class PlaylistWindow;

class Form1Window final : public TopLevelWindow, public MainWindowView {
 public:
  using LoadFactory = MainPresenter::LoadFactory;
  // Shows one message box with an OK button; tests, which cannot answer a modal box, replace it.
  using MessageDisplay = std::function<void(const std::string& title, const std::string& text)>;

  // The file dialog's filter, as the dialog takes it: the caption, then the pattern.
  static constexpr const wchar_t kSpcFilter[] = L"SPC Files (*.sp?)\0*.sp?\0";
  static constexpr UINT_PTR kMeterTimer = 1;     // Timer1, every 100 ms
  static constexpr UINT_PTR kMonitorTimer = 2;   // tmrReadport, at HScroll1's period
  static constexpr UINT_PTR kProgressTimer = 3;  // the progress bar's last drawing after a load
  static constexpr DWORD kProgressPaintMs = 40;

  // Creates the window hidden.
  Form1Window(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad = MainCommands::loader);
  ~Form1Window() override;
  // A control by its name (txtIn0, cmdLoadAPU, ...), or null.
  HWND control(std::string_view name) const { return controls_.find(name); }
  std::string controlName(HWND control) const { return controls_.nameOf(control); }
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
  // A tooltip's text, empty when the control has none.
  std::string toolTip(HWND control) const { return toolTips_->text(control); }
  // The driver panel's window, or null before its first use and after the main window closed.
  FrmToPWindow* driverPanelWindow() const;
  // The voice view ("Voices..."), made on first use, over this window's port and last song.
  VoiceWindow& voiceWindow();
  void showVoiceWindow();
  // The playlist window ("Playlist...", or a folder or an archive dropped here), made on first use.
  PlaylistWindow& playlistWindow();

 private:
  class ScriptBoxView;
  static LRESULT CALLBACK pokeBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;

  void command(HWND control, WORD code);
  void scrollMonitor(WORD code);
  void paintProgress(int value);
  void dropped(HDROP drop);
  HWND named(std::string_view control) const;

  // MainWindowView, for the presenter only
  void setText(std::string_view control, const std::string& text) override;
  void setToolTip(std::string_view control, const std::string& text) override;
  void setEnabled(std::string_view control, bool enabled) override;
  void setVisible(std::string_view control, bool visible) override;
  void setChecked(std::string_view control, bool checked) override;
  bool isChecked(std::string_view control) const override;
  void setValue(std::string_view control, int value) override;
  int value(std::string_view control) const override;
  std::string focusedControl() const override;
  void setFocus(std::string_view control) override;
  void setTimer(std::string_view timer, int periodMs) override;
  void listenForEscape(bool) override {}  // Esc always reaches the window through the dialog manager
  std::optional<std::string> chooseSpcFile() override;
  void showMessage(const std::string& title, const std::string& text) override;
  void yield() override;

  ApuPortLibrary& port_;
  Clock& clock_;
  std::unique_ptr<ToolTips> toolTips_;
  NamedControls controls_;
  std::unique_ptr<PlaylistWindow> playlistWindow_;

  DWORD progressPaintedAt_ = 0;
  bool monitorActive_ = false;
  bool quitOnClose_ = false;
  std::vector<std::string> pendingDrop_;

  std::unique_ptr<ScriptBoxView> scriptBox_;
  std::unique_ptr<DriverPanel> driverPanel_;
  std::unique_ptr<MainPresenter> presenter_;
  MessageDisplay messageDisplay_;
  MessageDisplay panelDisplay_;               // the driver panel's, once a caller has set one
  std::unique_ptr<VoiceWindow> voiceWindow_;  // after the presenter: it reads the last song through it
};

}  // namespace kantelo::win32
