#pragma once
// What the main window's controls do to the port and the load, kept free of any toolkit: the
// window's presenter calls these. Failures of a command with no handling of its own are shown as
// "number - description" and the program goes on.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/dsp_registers.h"
#include "player/playlist.h"
#include "port/port_library.h"
#include "tools/port_script.h"
#include "tools/rate_meter.h"
#include "tools/soak_check.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"

namespace kantelo {

// One volume override slider: the DSP register it stands for (the load writes the slider's value
// there, "Get Vol" reads the register back onto the slider) and the top of its range; the bottom is
// -1, no override.
struct VolumeSlider {
  int dspRegister;
  int maximum;
};

// Slider1..Slider4: master left/right, echo left/right. The echo-left slider reaches 128, the
// others 127.
inline constexpr std::array<VolumeSlider, 4> kVolumeSliders{
    {{dspreg::kMvolL, 127}, {dspreg::kMvolR, 127}, {dspreg::kEvolL, 128}, {dspreg::kEvolR, 127}}};

// One volume slider as "Get Vol" sets it.
struct SliderReading {
  int value;            // what the slider shows
  std::string toolTip;  // says why, when the register lies above the slider's range; else empty
};

class MainCommands {
 public:
  // The load operation and whether it is running (port tools refuse to start inside its yields).
  struct Load {
    std::function<void(const std::string& path)> LoadAPU;
    std::function<bool()> busy;
    // The same load of a song held in memory; name stands for its file. Optional: without it such
    // songs are not loaded.
    std::function<void(std::vector<std::uint8_t> bytes, const std::string& name)> LoadBytes = {};
  };

  // The song of the last load asked for, from whichever command: a file (path) or bytes in memory.
  struct Song {
    std::string path;                                        // the file's, or the name that stands for it
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // null for a file
  };

  MainCommands(ApuPortLibrary& port, Clock& clock, MainState& state, LoadView& view, SoakCheckHost& soakHost,
               Load load);

  // "Load APU" after the file dialog: the chosen path, or nothing when it was cancelled.
  void loadChosenFile(const std::optional<std::string>& path);
  void loadPrevious();
  // A song picked from a list: a file loads as a chosen one does (Load Previous loads it again);
  // bytes load through the same operation, with name in place of a path.
  void loadSong(const std::string& path) { loadChosenFile(path); }
  void loadSong(std::vector<std::uint8_t> bytes, const std::string& name);
  // A song the playlist window picked: loaded as above, then played for length seconds and faded
  // out over fade.
  void playEntry(const player::PlaylistEntry& entry, double length, double fade);
  // The playing song's time changed (a seek, a length found later): it now fades out after length
  // seconds from here, over fade.
  void fadeAt(double length, double fade);
  // Nothing before the first load.
  const std::optional<Song>& lastSong() const { return lastSong_; }
  // Files dropped on the window, in the drop's order.
  void dropFiles(const std::vector<std::string>& paths);
  void resetApu();
  // "Get Vol": Slider1..Slider4 from the master and echo volume registers of the last file, or
  // nothing while no file has been read (the sliders then keep their values).
  std::optional<std::array<SliderReading, kVolumeSliders.size()>> getVol() const;
  void setEchoClearMode(EchoClear mode) { state_.EchoClearMode = mode; }

  // The port monitor's tick; false when the port failed (the failure has been shown), so the
  // window can park the monitor instead of reporting again on every tick.
  bool monitorTick(const std::function<void(int port, const std::string& text)>& show);
  // The key filter of poke box `index` for the typed character code (see pokeKeyFilter); returns
  // the code the box should see.
  int pokeKey(int index, const std::string& text, int code);
  // The rate meter's tick: the text for txtReadSpeed.
  std::string meterTick() { return meter_.tick(state_.TransferCounter); }
  // The script box's text changed.
  void scriptChanged(ScriptBox& box);
  // "Initialize": starts the soak check, or stops the one that is running.
  void initialize();
  void hide() { soakHost_.hideSoakButtons(); }
  void windowClosed() { soak_.stop(); }

  bool soakRunning() const { return soak_.running(); }
  bool loadRunning() const { return load_.busy(); }

  // The program's load: one Loader on the window, its driver panel, its state and the port.
  static Load loader(ApuPortLibrary& port, LoadView& view, DriverHandover& driver, MainState& state,
                     Clock& clock);

 private:
  void load(const std::string& path);
  // Runs f, showing a numbered failure; true when f ran through.
  bool reportFailures(const std::function<void()>& f);

  ApuPortLibrary& port_;
  MainState& state_;
  LoadView& view_;
  SoakCheckHost& soakHost_;
  Load load_;
  RateMeter meter_;
  PortScriptRunner script_;
  SoakCheck soak_;
  std::optional<Song> lastSong_;
};

}  // namespace kantelo
