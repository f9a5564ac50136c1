#pragma once
// The voice view apart from any toolkit: what it shows of the virtual APU's eight voices and the
// main and echo volumes, what a click on a voice does, and the two exports (the song last loaded as
// a WAV, the running APU's state as an SPC file that keeps the song's tags). The toolkit's window
// is a VoiceWindowView that draws what it is given and forwards its events.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "control/control_view.h"
#include "control/main_commands.h"
#include "control/voice_meters.h"
#include "control/voice_readout.h"
#include "control/window_layouts.h"
#include "player/recording.h"
#include "port/apu_inspector.h"

namespace kantelo {

// The controls the presenter reaches, by the object names the windows give them.
namespace voices {
inline constexpr std::string_view kWindow = "voiceView";
inline constexpr std::string_view kTitle = "Voices";
inline constexpr std::string_view kMeters = "voiceMeters";
inline constexpr std::string_view kStatus = "voiceStatus";
inline constexpr std::string_view kSaveWav = "saveWav";
inline constexpr std::string_view kSaveState = "saveState";
inline constexpr std::string_view kSaveStems = "saveStems";
inline constexpr std::string_view kTimer = "voiceTimer";
inline constexpr std::string_view kProgress = "exportProgress";
inline constexpr std::string_view kMetersTip = "Click a voice to mute it, shift-click to hear it alone";

inline constexpr int kRefreshMs = 16;  // about the screen's rate
inline constexpr std::string_view kNeedsVirtualApu = "Voice view needs the virtual APU";
inline constexpr std::string_view kNoSong = "No song loaded yet";

// What a save dialog asks for: its title, the file type it offers first and, where there is one,
// a second.
struct SaveKind {
  std::string_view caption;
  std::string_view description;  // "WAV Files"
  std::string_view extension;    // "wav": the filter is *.wav, and a bare name gets it
  std::string_view otherDescription;
  std::string_view otherExtension;  // "flac": a name ending in .flac is written as FLAC
};
inline constexpr SaveKind kWav = {"Save as WAV", "WAV Files", "wav", "FLAC Files", "flac"};
inline constexpr SaveKind kState = {"Save state as SPC", "SPC Files", "spc", "", ""};
inline constexpr std::string_view kStemsCaption = "Save stems to folder";
}  // namespace voices

// What the presenter asks of the toolkit's window beside its controls' setters.
class VoiceWindowView : public ControlView {
 public:
  // The meters: the voices and volumes (none without a virtual APU) and the muted voices (bit n:
  // voice n).
  virtual void showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) = 0;
  // The save dialog: the chosen path (UTF-8), or nothing when it was cancelled.
  virtual std::optional<std::string> chooseSaveFile(const voices::SaveKind& kind) = 0;
  // The folder dialog titled caption: the chosen folder (UTF-8), or nothing when it was cancelled.
  // A window without one offers no stems.
  virtual std::optional<std::string> chooseFolder(std::string_view /*caption*/) { return std::nullopt; }
  // A modal progress box over 0..total with a Cancel button, until endProgress.
  virtual void startProgress(const std::string& text, int total) = 0;
  // Shows the value and processes pending events; false once the user has cancelled.
  virtual bool progressed(int value) = 0;
  virtual void endProgress() = 0;
};

class VoicePresenter {
 public:
  using SongSource = std::function<std::optional<MainCommands::Song>()>;

  // inspector: the port library's look inside, or null (hardware); song: the song last loaded;
  // echoClear: the echo-region choice a WAV is rendered with, asked at each export. The view's
  // controls must exist: the presenter shows the first readings at once.
  VoicePresenter(ApuInspector* inspector, VoiceWindowView& view, SongSource song,
                 std::function<EchoClear()> echoClear = {});

  // One refresh, as the view's timer (kRefreshMs) makes it.
  void refresh();
  void voiceClicked(int voice, bool solo);
  // A save button by its name (saveWav, saveState, saveStems); any other name does nothing.
  void clicked(std::string_view control);
  void saveWavClicked();
  void saveStateClicked();
  void saveStemsClicked();

  // The exports once the path (UTF-8) is known; true when the files were written. A cancelled or
  // failed WAV (FLAC when the name ends in .flac) or stems leave no file, and a file they were to
  // replace as it was.
  bool saveWav(const std::string& path);
  bool saveState(const std::string& path);
  // The song's nine stems (player::stemFileName) into folder, made if missing.
  bool saveStems(const std::string& folder);

  std::uint8_t mutedVoices() const { return muted_; }
  const std::string& status() const { return status_; }

 private:
  void setStatus(std::string text);
  // Runs render with a progress box titled text; false (and the box closed) when it was cancelled.
  bool withProgress(const std::string& text, std::size_t total,
                    const std::function<void(const player::RenderProgress&)>& render);

  ApuInspector* inspector_;
  VoiceWindowView& view_;
  SongSource song_;
  std::function<EchoClear()> echoClear_;
  std::uint8_t muted_ = 0;
  std::string status_;
};

}  // namespace kantelo
