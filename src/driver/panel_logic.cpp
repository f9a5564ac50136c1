/*
 * Turns panel events into driver commands. A changed setting is stored first, then shown, then
 * looked up in the command table and sent through the channel, parameters before the command
 * number. Play, Reset and the presets chain several such commands, waiting after each and carrying
 * one port 0 value from wait to wait.
 */
#include "driver/panel_logic.h"

#include "driver/driver_games.h"

namespace kantelo {

PanelLogic::PanelLogic(ApuPortLibrary& port, Clock& clock, PanelView& view,
                       std::function<std::string()> gameTag)
    : view_(view), gameTag_(std::move(gameTag)), channel_(port, clock, view) {
  for (std::size_t i = 0; i < kSettingCount; ++i) values_[i] = kSettings[i].initial;
}

bool PanelLogic::driverGameLoaded() const {
  return runsTheDriver(gameTag_());
}

// The flip arms the next WaitforStatechange; without it that wait returns at once if nothing else
// is outstanding.
void PanelLogic::issue(const DriverFrame& frame) {
  channel_.sendCommand(frame.command);
  if (frame.flips) channel_.flipToggle();
}

void PanelLogic::sendFrame(const DriverFrame& frame) {
  writeFrame(frame);
  issue(frame);
}

void PanelLogic::runSetting(Setting setting) {
  const int v = value(setting);
  const bool band = isBand(setting);
  // Band 3 at -7 gives part 3, so its frame carries 2 * 3 = 6 and 135 + 56 = 191.
  const int part = band ? static_cast<int>(setting) - static_cast<int>(Setting::Band0) : 0;
  const DriverFrame frame = kSettings[index(setting)].frame(part, v);
  // The equaliser leaves the ports alone for other games' drivers, yet still sends its command.
  if (!band || driverGameLoaded()) writeFrame(frame);
  if (setting == Setting::Volume) view_.setVolumeText(volumeText());
  issue(frame);
}

void PanelLogic::setSetting(Setting setting, int value) {
  const SettingRange& range = kSettings[index(setting)];
  // Clamping comes before the comparison: a volume of 10 becomes 0 and sends nothing if 0 is
  // already held.
  value = std::clamp(value, range.minimum, range.maximum);
  if (values_[index(setting)] == value) return;
  // Held before the control moves, so its change event finds nothing new.
  values_[index(setting)] = value;
  view_.showSetting(setting, value);
  runSetting(setting);
}

// Unlike setSetting, this has no equality check, so clicking the selected option sends its command
// again.
void PanelLogic::clickOption(Setting group, int option) {
  const SettingRange& range = kSettings[index(group)];
  values_[index(group)] = std::clamp(option, range.minimum, range.maximum);
  view_.showSetting(group, values_[index(group)]);
  runSetting(group);
}

void PanelLogic::clickStop() {
  sendFrame(frames::kStop);
}

void PanelLogic::clickPause() {
  DriverFrame frame = frames::kPauseResume;
  writeFrame(frame);
  // The caption is the only record of the pause state, and it picks command 18 or 19.
  const bool pausing = pauseCaption_ == "Pause";
  pauseCaption_ = pausing ? "Resume" : "Pause";
  view_.setPauseCaption(pauseCaption_);
  frame.command = pausing ? frames::kPause : frames::kResume;
  issue(frame);
}

void PanelLogic::runSequence(const std::function<void(std::uint8_t& portstate)>& body) {
  view_.setStatus("");
  try {
    // Read before the first command goes out, so the first wait has the old bit 7 to compare with.
    std::uint8_t portstate = channel_.readPort0();
    body(portstate);
  } catch (const KanteloError& e) {
    // Only a missing acknowledge becomes a status line; other errors reach the caller.
    if (e.number() != kErrDriverNoAnswer) throw;
    view_.setStatus(e.description());
  }
}

void PanelLogic::clickPlay() {
  runSequence([this](std::uint8_t& portstate) {
    sendFrame(frames::kPlay);
    channel_.WaitforStatechange(portstate);
    // Every setting goes out again, changed or not.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
      runSetting(static_cast<Setting>(i));
      channel_.WaitforStatechange(portstate);
    }
  });
}

void PanelLogic::clickReset() {
  runSequence([this](std::uint8_t& portstate) {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
      // A setting already at its initial value sends nothing and flips nothing.
      setSetting(static_cast<Setting>(i), kSettings[i].initial);
      channel_.WaitforStatechange(portstate);
    }
  });
}

void PanelLogic::pickPreset(const std::string& text) {
  const auto preset = std::find_if(kPresets.begin(), kPresets.end(),
                                   [&](const EqualizerPreset& p) { return p.name == text; });
  // An unknown name leaves before runSequence, so the status line stays as it was.
  if (preset == kPresets.end()) return;
  runSequence([&](std::uint8_t& portstate) {
    for (int b = 0; b < kBandCount; ++b) {
      setSetting(bandSetting(b), preset->bands[static_cast<std::size_t>(b)]);
      channel_.WaitforStatechange(portstate);
    }
  });
}

}  // namespace kantelo
