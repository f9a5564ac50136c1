/*
 * Carries out the main window's commands on the port, the loader and the soak check. Both ways of
 * loading, by path and by bytes, stop a running soak check and record lastSong_ before they call
 * load_. Loads and soak checks let window events in while they run, so commands may arrive nested;
 * scriptChanged and initialize therefore test load_.busy() first. A KanteloError in a command run
 * through reportFailures ends as a message instead of leaving the command.
 */
#include "control/main_commands.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/error.h"
#include "base/text_format.h"
#include "player/fade.h"
#include "tools/port_monitor.h"
#include "upload/load_apu.h"

namespace kantelo {

namespace {

bool endsInSpc(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  // tolower needs an unsigned char value, since a negative char, as UTF-8 text can hold, is
  // undefined for it.
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".spc";
}

}  // namespace

MainCommands::MainCommands(ApuPortLibrary& port, Clock& clock, MainState& state, LoadView& view,
                           SoakCheckHost& soakHost, Load load)
    : port_(port),
      state_(state),
      view_(view),
      soakHost_(soakHost),
      load_(std::move(load)),
      script_(port, clock),
      soak_(port, clock) {}

MainCommands::Load MainCommands::loader(ApuPortLibrary& port, LoadView& view, DriverHandover& driver,
                                        MainState& state, Clock& clock) {
  // The three callbacks share this one Loader, which lives as long as any copy of them.
  auto loader = std::make_shared<Loader>(port, view, driver, state, clock);
  return {[loader](const std::string& path) { loader->LoadAPU(path); }, [loader] { return loader->busy(); },
          [loader](std::vector<std::uint8_t> bytes, const std::string& name) {
            loader->LoadAPU(std::move(bytes), name);
          }};
}

void MainCommands::load(const std::string& path) {
  soak_.stop();
  lastSong_ = Song{path, nullptr};
  load_.LoadAPU(path);
}

void MainCommands::loadSong(std::vector<std::uint8_t> bytes, const std::string& name) {
  // Tested first, so a song that cannot be loaded neither stops the soak check nor replaces
  // lastSong_.
  if (!load_.LoadBytes) return;
  soak_.stop();
  // Copied here because bytes is moved into the load below.
  auto held = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  lastSong_ = Song{name, held};
  load_.LoadBytes(std::move(bytes), name);
}

void MainCommands::loadChosenFile(const std::optional<std::string>& path) {
  if (!path) return;
  // Of the commands here, only this one sets the file Load Previous repeats; songs in memory and
  // dropped files leave it alone.
  state_.strPrevSPCFile = *path;
  load(*path);
}

void MainCommands::loadPrevious() {
  load(state_.strPrevSPCFile);
}

void MainCommands::playEntry(const player::PlaylistEntry& entry, double length, double fade) {
  if (entry.bytes) {
    loadSong(*entry.bytes, entry.name);
  } else {
    loadSong(textFromPath(entry.path));
  }
  fadeAt(length, fade);
}

void MainCommands::fadeAt(double length, double fade) {
  player::fadeAtEnd(port_, length, fade);
}

void MainCommands::dropFiles(const std::vector<std::string>& paths) {
  if (!paths.empty() && endsInSpc(paths.front())) load(paths.front());
}

void MainCommands::resetApu() {
  // The song is gone, so the next load has no driver to hand over.
  state_.runningGame.clear();
  reportFailures([&] { port_.ResetAPU(); });
}

std::optional<std::array<SliderReading, kVolumeSliders.size()>> MainCommands::getVol() const {
  // A prepared register set is never all zero (the preparation sets FLG to $60), so all zero means
  // that no file has been read: there are no volumes to get.
  if (std::all_of(state_.DSPRegs.begin(), state_.DSPRegs.end(), [](std::uint8_t r) { return r == 0; }))
    return std::nullopt;
  std::array<SliderReading, kVolumeSliders.size()> readings;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const auto [reg, maximum] = kVolumeSliders[i];
    const int value = state_.DSPRegs[reg];
    // With a maximum of 127, a register at 200 shows as 127 with a tooltip naming $C8; at 127 it
    // shows as it is, with no tooltip.
    if (value <= maximum) {
      readings[i] = {value, ""};
    } else {
      // 129-255 are the negative volumes of the register's signed encoding, which no slider reaches.
      readings[i] = {maximum, "Register $" + hexText(static_cast<unsigned>(reg)) + " holds $" +
                                  hexText(static_cast<unsigned>(value)) +
                                  ", above this slider's range: shown as its maximum, " +
                                  std::to_string(maximum) + "."};
    }
  }
  return readings;
}

bool MainCommands::monitorTick(const std::function<void(int port, const std::string& text)>& show) {
  return reportFailures([&] { monitorStep(port_, state_.TransferCounter, show); });
}

int MainCommands::pokeKey(int index, const std::string& text, int code) {
  // Stays the typed code if the filter throws, so a port failure does not swallow the key.
  int passed = code;
  reportFailures([&] { passed = pokeKeyFilter(port_, index, text, code); });
  return passed;
}

void MainCommands::scriptChanged(ScriptBox& box) {
  if (load_.busy()) return;
  reportFailures([&] { script_.run(box); });
}

void MainCommands::initialize() {
  if (load_.busy()) return;
  // A nested call must not start a second run; it stops the first, whose own call is still on the
  // stack.
  if (soak_.running()) {
    soak_.stop();
    return;
  }
  reportFailures([&] { soak_.run(soakHost_, state_.TransferCounter); });
}

bool MainCommands::reportFailures(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const KanteloError& e) {
    // Only KanteloError is caught; other exceptions pass on to the caller.
    view_.showMessage(kMessageTitle, e.what());
    return false;
  }
}

}  // namespace kantelo
