#pragma once
// The main window (form1) apart from any toolkit: every rule of the window lives here (what each
// control does, every text and tooltip, which controls a load locks, when the port monitor ticks,
// the audio notice), and the toolkit's window is a MainWindowView that sets what it is told and
// forwards its events. The presenter is the view of the load and the host of the soak check.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "control/control_view.h"
#include "control/main_commands.h"
#include "control/window_layouts.h"
#include "port/port_library.h"
#include "tools/port_script.h"
#include "tools/soak_check.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"

namespace kantelo {

// The controls the presenter reaches, by the object names the windows give them.
namespace form1 {
inline constexpr std::string_view kImage = "Image1";
inline constexpr std::array<std::string_view, 4> kPokeBoxes = {"txtIn0", "txtIn1", "txtIn2", "txtIn3"};
inline constexpr std::array<std::string_view, 4> kMonitorBoxes = {"txtOut0", "txtOut1", "txtOut2", "txtOut3"};
inline constexpr std::string_view kMonitorPeriod = "HScroll1";
inline constexpr std::string_view kMonitorTimer = "tmrReadport";
inline constexpr std::string_view kReset = "cmdReset";
inline constexpr std::string_view kLoad = "cmdLoadAPU";
inline constexpr std::string_view kLoadPrevious = "cmdLoadPrev";
inline constexpr std::string_view kProgress = "apuLoad";
inline constexpr std::array<std::string_view, 3> kTags = {"lblSong", "lblGame", "lblArtist"};  // by TagLabel
inline constexpr std::string_view kRate = "txtReadSpeed";
inline constexpr std::string_view kStatus = "txtUploadSpeed";
inline constexpr std::array<std::string_view, 4> kVolumeSliders = {"Slider1", "Slider2", "Slider3",
                                                                   "Slider4"};
inline constexpr std::string_view kGetVol = "Command1";
// The frames of the master and the echo volume sliders, each over two sliders.
inline constexpr std::array<std::string_view, 2> kVolumeFrames = {"Frame2", "Frame3"};
// Marks a volume frame while one of its sliders overrides the song's own volume.
inline constexpr std::string_view kOverrideMark = "*";
inline constexpr std::string_view kOverrideTip =
    "* A slider above -1 overrides the volume of every song loaded; at -1 (the bottom) each song plays "
    "its own.";
inline constexpr std::string_view kHide = "cmdHide";
inline constexpr std::string_view kInitialize = "Initialize";
inline constexpr std::string_view kVerifyUpload = kVerifyUploadBox.name;
inline constexpr std::string_view kVerifyUploadTip =
    "Before the song starts, the APU sums its RAM and reads back its DSP registers; what differs is sent "
    "again. About 0.9 s more.";

// The echo-region options Option1..Option3 and their modes, in the order the window tests them when
// it loads.
struct EchoOption {
  std::string_view name;
  EchoClear mode;
};
inline constexpr std::array<EchoOption, 3> kEchoOptions = {
    {{"Option1", EchoClear::Yes}, {"Option2", EchoClear::No}, {"Option3", EchoClear::Auto}}};

// The controls a load locks; a load that began with one of them focused gives the focus back.
inline constexpr std::array<std::string_view, 7> kLoadControls = {
    kPokeBoxes[0], kPokeBoxes[1], kPokeBoxes[2], kPokeBoxes[3], kReset, kLoad, kLoadPrevious};

// The widest texts the status box shows (its font is fitted to them): the upload time (seven
// significant digits, so up to eight decimals below 0.1 s), the soak check's countdown and ends,
// and the window's own notes. The rate box: bytes per second beyond what any port reaches.
inline const std::vector<std::string> kStatusTexts = {
    "Time to Upload: 0.08888888 seconds", "18.88888  seconds to go.",  "Parallel port check stopped.",
    "Parallel port Initialized.",         "Get Vol: no file read yet", "No sound device found"};
inline const std::vector<std::string> kRateTexts = {"8888888 B/s"};

inline constexpr std::string_view kNoSoundDevice = "No sound device found";
inline constexpr std::string_view kNoFileRead = "Get Vol: no file read yet";
inline constexpr std::string_view kSoakRunningTip =
    "The port check is running: click Initialize again or press Esc to stop it.";

// The file dialog of Load APU shows these files, by the caption and the pattern.
struct FileFilter {
  std::string_view caption;
  std::string_view pattern;
};
inline constexpr FileFilter kSpcFiles{"SPC Files (*.sp?)", "*.sp?"};
}  // namespace form1

// What the presenter asks of the toolkit's window besides its controls, which are named as in
// form1.
class MainWindowView : public ControlView {
 public:
  // A repeating timer: ticks every periodMs, or none for 0.
  virtual void setTimer(std::string_view timer, int periodMs) = 0;
  // Whether Esc reaches MainPresenter::escapePressed (only while the soak check runs).
  virtual void listenForEscape(bool listen) = 0;
  // The file dialog of Load APU: the chosen path, or nothing when it was cancelled.
  virtual std::optional<std::string> chooseFile(const form1::FileFilter& filter) = 0;
  // A modal box with an OK button.
  virtual void showMessage(const std::string& title, const std::string& text) = 0;
  // Processes pending events once.
  virtual void yield() = 0;
  // The playlist window and the voice view, made on first use and brought to the front; a folder
  // or an archive opened in the playlist window.
  virtual void showPlaylist() = 0;
  virtual void showVoiceView() = 0;
  virtual void openPlaylist(const std::filesystem::path& path) = 0;
};

class MainPresenter final : public LoadView, public SoakCheckHost {
 public:
  // Builds the load operation for this window, its state and the port.
  using LoadFactory =
      std::function<MainCommands::Load(ApuPortLibrary&, LoadView&, DriverHandover&, MainState&, Clock&)>;

  // The view's controls must exist; windowLoaded sets their first state. driver is the driver
  // panel as the load reaches it.
  MainPresenter(ApuPortLibrary& port, Clock& clock, MainWindowView& view, DriverHandover& driver,
                const LoadFactory& makeLoad = MainCommands::loader);

  MainState& state() { return state_; }
  MainCommands& commands() { return *commands_; }
  const MainCommands& commands() const { return *commands_; }
  // Where the window learns whether the sound is heard: a notice for the user, empty while there is
  // none (the port library's optional notice). Asked at the rate meter's ticks until it gives one;
  // the status box then says "No sound device found" once, unless it holds a text of its own,
  // and the status box and the icon keep the notice as their tooltip.
  void setAudioNoticeSource(std::function<std::string()> source) { audioNoticeSource_ = std::move(source); }
  // The port monitor's period in ms (0: idle) and whether a load has it paused.
  int monitorPeriod() const { return monitorPeriod_; }
  bool monitorEnabled() const { return monitorEnabled_; }

  // The window's events. A click or a value reaches the control's rule by the control's name; a
  // name with no rule is ignored.
  void windowLoaded();
  void clicked(std::string_view control);
  // A slider or the monitor's scroll bar has a new value (by the user or by Get Vol); a drag of the
  // scroll bar only shows the period it would set until it ends.
  void valueChanged(std::string_view control, int value);
  void monitorPeriodDragged(int milliseconds) { showMonitorPeriod(milliseconds); }
  void loadClicked();
  void loadPreviousClicked() { commands_->loadPrevious(); }
  // Reset APU: the driver panel goes with the song, its readouts would show the boot ROM's bytes.
  void resetClicked();
  void getVolClicked();
  void hideClicked() { commands_->hide(); }
  // "Initialize": while the check runs the button stays down, and Esc or a second click stops it.
  void initializeClicked();
  void escapePressed();
  void echoOptionClicked(std::size_t option);
  // The verified upload's box: the next load reads the choice when it begins.
  void verifyUploadClicked();
  void monitorTick();
  // The rate meter's 100 ms tick.
  void meterTick();
  // Poke box `index` typed a character: the code the box should see (0: swallow it).
  int pokeKey(std::size_t index, const std::string& text, int code);
  void scriptChanged(ScriptBox& box) { commands_->scriptChanged(box); }
  // A folder or an archive dropped first opens as a playlist; songs load as before.
  void filesDropped(const std::vector<std::string>& paths);
  void windowClosed() { commands_->windowClosed(); }

  // LoadView
  // Each tag shows in its label as a caption; the game tag stays with the presenter.
  void setTag(TagLabel label, const std::string& tag) override;
  std::string gameTag() const override { return gameTag_; }
  std::array<int, 4> volumeSliders() const override;
  void setProgress(int value) override;
  void setStatusText(const std::string& text) override;  // also the soak check's
  void setPokeText(int port, const std::string& text) override;
  void showMessage(const std::string& title, const std::string& text) override;
  void enablebuttons(bool enabled) override;
  void yield() override { view_.yield(); }  // also the soak check's

  // SoakCheckHost
  void hideSoakButtons() override;

 private:
  void showVolumeValue(std::size_t slider);
  void showOverrides();
  void showMonitorPeriod(int milliseconds);
  void setMonitorPeriod(int milliseconds);
  void applyMonitorTimer();
  void checkAudioNotice();
  void showSoakRunning(bool running);

  MainWindowView& view_;
  DriverHandover& driver_;
  MainState state_;
  std::unique_ptr<MainCommands> commands_;
  std::string gameTag_;
  std::string statusText_;
  std::array<std::string, kVolumeSliders.size()> volumeNotes_;  // Get Vol's note on a clipped reading
  std::function<std::string()> audioNoticeSource_;              // null once its notice has been given
  std::string audioNotice_;
  int monitorPeriod_ = 0;
  bool monitorEnabled_ = true;
  std::string focusBeforeLoad_;  // a load control that had the focus when a load began
};

}  // namespace kantelo
