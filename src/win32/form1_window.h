#pragma once
// form1 as a native Win32 window: the same controls, captions, places, ranges and tab order as the
// Qt window, over the same MainCommands. Its events go to MainCommands; it is the view of the load,
// the way to the driver panel and the host of the soak check.

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "control/main_commands.h"
#include "port/port_library.h"
#include "tools/port_script.h"
#include "tools/soak_check.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"
#include "win32/controls.h"

namespace kantelo::win32 {

class DriverPanel;

class Form1Window final : public LoadView, public DriverHandover, public SoakCheckHost {
 public:
  using LoadFactory =
      std::function<MainCommands::Load(ApuPortLibrary&, LoadView&, DriverHandover&, MainState&, Clock&)>;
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
  Form1Window(const Form1Window&) = delete;
  Form1Window& operator=(const Form1Window&) = delete;

  HWND window() const { return window_; }
  // A control by its name (txtIn0, cmdLoadAPU, ...), or null.
  HWND control(std::string_view name) const { return controls_.find(name); }
  std::string controlName(HWND control) const { return controls_.nameOf(control); }
  void show(int how = SW_SHOW);
  // Ends the message loop when the window has gone (the program's window; tests keep theirs).
  void quitOnClose(bool quit) { quitOnClose_ = quit; }

  // Also the driver panel's.
  void setMessageDisplay(const MessageDisplay& display);
  // Where the window learns whether the sound is heard, as the Qt window does: asked at the rate
  // meter's ticks until it gives a notice, which then shows as "No sound device found" in the
  // status box and stays as its tooltip.
  void setAudioNoticeSource(std::function<std::string()> source) { audioNoticeSource_ = std::move(source); }
  MainState& state() { return state_; }
  DriverPanel& driverPanel() { return *driverPanel_; }

  // The port monitor's timer: enabled flag and period held apart, ticking only with both.
  bool monitorEnabled() const { return monitorEnabled_; }
  int monitorPeriod() const { return monitorPeriod_; }
  bool monitorActive() const { return monitorActive_; }
  // A tooltip's text, empty when the control has none.
  std::string toolTip(HWND control) const;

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

  // DriverHandover: to the driver panel.
  void stopDriverPoll() override;
  void checkStateType() override;
  void setDriverPanelVisible(bool visible) override;

  // SoakCheckHost
  void hideSoakButtons() override;

 private:
  class ScriptBoxView;
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK pokeBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

  void buildControls();
  // A control under its name; its notifications (WM_COMMAND's code) go to onCommand.
  HWND add(std::string name, const wchar_t* className, std::string_view text, DWORD style, RECT place,
           std::function<void(WORD code)> onCommand = {}, DWORD exStyle = 0);
  HWND label(std::string name, std::string_view text, POINT at, DWORD style = 0);
  void sizeLabel(HWND label, std::string_view caption);
  void windowLoaded();
  void loadFromDialog();
  void getVol();
  void monitorTick();
  void setMonitorPeriod(int milliseconds);
  void applyMonitorTimer();
  void scrollMonitor(WORD code);
  void showVolumeValue(std::size_t slider);
  void showMonitorPeriod(int milliseconds);
  void checkAudioNotice();
  void initializeClicked();
  void showSoakRunning(bool running);
  void chooseEcho(std::size_t option);
  void setToolTip(HWND control, const std::string& text);
  void dropped(HDROP drop);
  void closed();

  MainState state_;
  HWND window_ = nullptr;
  HWND toolTips_ = nullptr;
  NamedControls controls_;
  std::map<int, std::function<void(WORD)>> onCommand_;
  int nextId_ = 100;

  std::array<HWND, 4> pokeBoxes_{};     // txtIn0..txtIn3
  std::array<HWND, 4> monitorBoxes_{};  // txtOut0..txtOut3
  HWND monitorScroll_ = nullptr;        // HScroll1
  HWND resetButton_ = nullptr;          // cmdReset
  HWND loadButton_ = nullptr;           // cmdLoadAPU
  HWND loadPreviousButton_ = nullptr;   // cmdLoadPrev
  HWND uploadProgress_ = nullptr;       // apuLoad
  std::array<HWND, 3> tags_{};          // lblGame, lblSong, lblArtist, indexed by TagLabel
  HWND rateBox_ = nullptr;              // txtReadSpeed
  HWND statusBox_ = nullptr;            // txtUploadSpeed
  HWND scriptEdit_ = nullptr;           // Text1
  struct EchoOption {
    HWND button;
    std::int32_t mode;
  };
  std::array<EchoOption, 3> echoOptions_{};                     // Option1..Option3
  std::array<HWND, kVolumeSliders.size()> volumeSliders_{};     // Slider1..Slider4
  std::array<std::string, kVolumeSliders.size()> volumeNotes_;  // Get Vol's note on a clipped reading
  HWND getVolButton_ = nullptr;                                 // Command1
  HWND hideButton_ = nullptr;                                   // cmdHide
  HWND soakButton_ = nullptr;                                   // Initialize
  HWND image_ = nullptr;                                        // Image1
  std::vector<HFONT> fonts_;                                    // fitted fonts, owned

  DWORD progressPaintedAt_ = 0;
  bool monitorEnabled_ = true;
  int monitorPeriod_ = 0;
  bool monitorActive_ = false;
  bool quitOnClose_ = false;
  std::vector<std::string> pendingDrop_;
  HWND focusBeforeLoad_ = nullptr;

  std::unique_ptr<ScriptBoxView> scriptBox_;
  std::unique_ptr<MainCommands> commands_;
  std::unique_ptr<DriverPanel> driverPanel_;
  MessageDisplay messageDisplay_;
  std::function<std::string()> audioNoticeSource_;
};

}  // namespace kantelo::win32
