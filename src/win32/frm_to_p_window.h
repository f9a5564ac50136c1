#pragma once
// frmToP, the sound driver's control panel, as a native Win32 window: a view of PanelPresenter
// built from the same layout table as the Qt panel. What its controls show is set by the presenter
// and their events go to it.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "control/driver_panel.h"
#include "control/panel_presenter.h"
#include "port/port_library.h"
#include "win32/control_setters.h"
#include "win32/controls.h"

namespace kantelo::win32 {

using MessageDisplay = std::function<void(const std::string& title, const std::string& text)>;

class FrmToPWindow final : public TopLevelWindow, public PanelWindow, public ControlSetters<PanelWindowView> {
 public:
  static constexpr UINT_PTR kPollTimer = 1;  // Timer1, every 25 ms

  // gameTag: the game tag of the song loaded last. Created hidden, with no owner window.
  FrmToPWindow(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameTag,
               MessageDisplay display);
  PanelLogic& logic() { return presenter_.logic(); }
  bool pollTimerActive() const { return pollRunning_; }

  // PanelWindow
  PanelPresenter& presenter() override { return presenter_; }
  void show() override { ShowWindow(window_, SW_SHOWNOACTIVATE); }
  void hide() override { ShowWindow(window_, SW_HIDE); }
  ScreenRect frame() const override;
  void moveTo(int x, int y) override;

 private:
  static LRESULT CALLBACK fastForwardProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void command(HWND control, WORD code);
  void scrolled(HWND control, WORD code);

  // PanelWindowView, for the presenter only
  void setPollTimer(int periodMs) override;
  bool isShown() const override { return IsWindowVisible(window_) != FALSE; }
  void showMessage(const std::string& title, const std::string& text) override { display_(title, text); }

  bool pollRunning_ = false;
  MessageDisplay display_;
  PanelPresenter presenter_;
};

// The panel beside a Win32 main window; display shows its failures.
std::unique_ptr<DriverPanel> win32DriverPanel(ApuPortLibrary& port, Clock& clock,
                                              std::function<std::string()> gameTag, HWND beside,
                                              std::function<MessageDisplay()> display);

}  // namespace kantelo::win32
