#pragma once
// frmToP, the sound driver's control panel, as a native Win32 window: the same controls, places and
// ranges as the Qt panel. It only draws; every event goes to PanelLogic.

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "driver/panel_logic.h"
#include "port/port_library.h"
#include "upload/driver_handover.h"
#include "win32/controls.h"

namespace kantelo::win32 {

using MessageDisplay = std::function<void(const std::string& title, const std::string& text)>;

class FrmToPWindow final : private PanelView {
 public:
  static constexpr UINT_PTR kPollTimer = 1;  // Timer1, every 25 ms

  // gameCaption reads the main window's game label. Created hidden, with no owner window.
  FrmToPWindow(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption,
               MessageDisplay display);
  ~FrmToPWindow() override;
  FrmToPWindow(const FrmToPWindow&) = delete;
  FrmToPWindow& operator=(const FrmToPWindow&) = delete;

  HWND window() const { return window_; }
  HWND control(std::string_view name) const { return controls_.find(name); }
  std::string controlName(HWND control) const { return controls_.nameOf(control); }
  PanelLogic& logic() { return logic_; }
  bool pollTimerActive() const { return pollRunning_; }
  // Moves the panel beside the window (right of it, else left, else below, else above), on the
  // window's screen.
  void placeBeside(HWND main);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK fastForwardProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void buildControls();
  HWND add(std::string name, const wchar_t* className, std::string_view text, DWORD style, RECT place,
           std::function<void(WORD code)> onCommand = {}, DWORD exStyle = 0);
  void fitFont(HWND label, const std::vector<std::wstring>& texts);
  void scrolled(HWND control, WORD code);
  // Runs a handler; a failure it does not handle itself is shown, and the program goes on.
  void guarded(const std::function<void()>& handler);

  // PanelView
  bool panelVisible() const override;
  void setPatternText(const std::string& text) override;
  void selectTact(int index) override;
  void setLoopText(const std::string& text) override;
  void setStatus(const std::string& text) override;
  void setPollRunning(bool running) override;
  void showSetting(Setting setting, int value) override;
  void setVolumeText(const std::string& text) override;
  void setPauseCaption(const std::string& text) override;

  HWND window_ = nullptr;
  NamedControls controls_;
  std::map<int, std::function<void(WORD)>> onCommand_;
  int nextId_ = 100;
  std::vector<HFONT> fonts_;

  std::array<HWND, kSettingCount> sliderOf_{};  // trackbars, and the scroll bar vsVOL
  HWND volumeBar_ = nullptr;                    // vsVOL
  std::array<HWND, 3> outputOptions_{};         // optOutput0..2
  std::array<HWND, 3> effectOptions_{};         // optReverb, optDry, optPanDelay
  std::array<HWND, 11> tactIndicators_{};       // optTACT0..10, display only
  HWND presetBox_ = nullptr;                    // cboGEDSP
  HWND pauseButton_ = nullptr;                  // cmdPause
  HWND fastForwardButton_ = nullptr;            // cmdFastForward
  HWND volumeLabel_ = nullptr;                  // lblVOL
  HWND patternLabel_ = nullptr;                 // lblPattern
  HWND loopLabel_ = nullptr;                    // lblLoop
  HWND statusLabel_ = nullptr;                  // lblStatus
  bool applyingPreset_ = false;
  bool pollRunning_ = false;
  MessageDisplay display_;

  PanelLogic logic_;
};

// The panel as the main window reaches it: created on first use, gone when the main window closes.
class DriverPanel final : public DriverHandover {
 public:
  // beside: the main window, next to which the panel opens the first time it is shown.
  DriverPanel(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption, HWND beside);
  ~DriverPanel() override;

  void stopDriverPoll() override;
  void checkStateType() override;
  void setDriverPanelVisible(bool visible) override;
  // The main window is closing: no window of the program may stay.
  void close();
  void setMessageDisplay(MessageDisplay display) { display_ = std::move(display); }

  // The window, or null before its first use and after the main window closed.
  FrmToPWindow* window() const { return panel_.get(); }

 private:
  FrmToPWindow& panel();

  ApuPortLibrary& port_;
  Clock& clock_;
  std::function<std::string()> gameCaption_;
  HWND beside_;
  MessageDisplay display_;
  std::unique_ptr<FrmToPWindow> panel_;
  bool placed_ = false;
};

}  // namespace kantelo::win32
