/*
 * Turns the panel window's events into calls on the driver logic, and the logic's callbacks into
 * text, checks and values on named controls. An event is matched by its control's name, then run
 * through guarded, which shows a KanteloError in a box. The logic answers through the private
 * PanelView overrides. opened needs the window built, since it fills the presets and writes the
 * first volume label.
 */
#include "control/panel_presenter.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/error.h"
#include "driver/driver_games.h"
#include "upload/load_view.h"

namespace kantelo {

// The slash goes in only once a name is there, so games A and B give "A/B Control Panel".
std::string panelTitle() {
  std::string title;
  for (std::string_view game : kDriverGames) {
    if (!title.empty()) title += '/';
    title += game;
  }
  return title + " Control Panel";
}

// Members are built in declared order, so view_ and applyingPreset_ are set before logic_ receives
// *this and could call back.
PanelPresenter::PanelPresenter(ApuPortLibrary& port, Clock& clock, PanelWindowView& view,
                               std::function<std::string()> gameTag)
    : view_(view), logic_(port, clock, *this, std::move(gameTag)) {}

// Only a KanteloError stops here; any other exception passes on to the caller. What the handler
// did before it threw is not undone.
void PanelPresenter::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const KanteloError& e) {
    view_.showMessage(kMessageTitle, e.what());
  }
}

void PanelPresenter::opened() {
  std::vector<std::string> presets;
  for (const EqualizerPreset& p : kPresets) presets.emplace_back(p.name);
  view_.setItems(frm_to_p::kPresets, presets);
  for (std::string_view tact : frm_to_p::kTact) view_.setEnabled(tact, false);
  setVolumeText(logic_.volumeText());
}

void PanelPresenter::clicked(std::string_view control) {
  using Click = void (PanelPresenter::*)();
  static constexpr std::pair<std::string_view, Click> kClicks[] = {
      {frm_to_p::kPlay, &PanelPresenter::playClicked},
      {frm_to_p::kStop, &PanelPresenter::stopClicked},
      {frm_to_p::kPause, &PanelPresenter::pauseClicked},
      {frm_to_p::kReset, &PanelPresenter::resetClicked}};
  for (const auto& [name, click] : kClicks) {
    if (control == name) (this->*click)();
  }
  for (const auto& [group, options] : {std::pair{Setting::Output, &frm_to_p::kOutputOptions},
                                       std::pair{Setting::Effect, &frm_to_p::kEffectOptions}}) {
    for (std::size_t i = 0; i < options->size(); ++i) {
      // The place in the array is the option's value, as in showSetting: optDry is second, so it
      // sends 1.
      if (control == (*options)[i]) optionClicked(group, static_cast<int>(i));
    }
  }
}

void PanelPresenter::valueChanged(std::string_view control, int value) {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    // The two option groups have empty names in this table, which an empty control name would
    // otherwise match.
    if (!frm_to_p::kSliders[i].empty() && control == frm_to_p::kSliders[i])
      sliderMoved(static_cast<Setting>(i), value);
  }
}

void PanelPresenter::sliderMoved(Setting setting, int value) {
  guarded([&] { logic_.setSetting(setting, value); });
}

void PanelPresenter::optionClicked(Setting group, int option) {
  guarded([&] { logic_.clickOption(group, option); });
}

void PanelPresenter::playClicked() {
  guarded([&] { logic_.clickPlay(); });
}

void PanelPresenter::stopClicked() {
  guarded([&] { logic_.clickStop(); });
}

void PanelPresenter::pauseClicked() {
  guarded([&] { logic_.clickPause(); });
}

void PanelPresenter::resetClicked() {
  guarded([&] { logic_.clickReset(); });
}

void PanelPresenter::fastForward(bool pressed) {
  guarded([&] { pressed ? logic_.pressFastForward() : logic_.releaseFastForward(); });
}

void PanelPresenter::presetPicked(const std::string& name) {
  // showSetting reads this flag for band changes made during the call. guarded returns normally
  // after a KanteloError, so a failed preset still clears it.
  applyingPreset_ = true;
  guarded([&] { logic_.pickPreset(name); });
  applyingPreset_ = false;
}

void PanelPresenter::pollTick() {
  guarded([&] { logic_.channel().pollTick(); });
}

void PanelPresenter::selectTact(int index) {
  // An index outside 0 to 10 matches no indicator and so clears them all.
  for (std::size_t i = 0; i < frm_to_p::kTact.size(); ++i)
    view_.setChecked(frm_to_p::kTact[i], static_cast<int>(i) == index);
}

void PanelPresenter::setStatus(const std::string& text) {
  view_.setText(frm_to_p::kStatus, text);
  const std::string why = "The sound driver did not acknowledge within " +
                          std::to_string(std::lround(kAckBoundSeconds * 1000)) +
                          " ms; the rest of that sequence was not sent.";
  view_.setToolTip(frm_to_p::kStatus, text.empty() ? std::string() : why);
}

void PanelPresenter::setPollRunning(bool running) {
  view_.setPollTimer(running ? frm_to_p::kPollMilliseconds : 0);
}

void PanelPresenter::showSetting(Setting setting, int value) {
  if (const std::string_view slider = frm_to_p::kSliders[index(setting)]; !slider.empty()) {
    view_.setValue(slider, value);
    // A band moved other than by a preset: the box no longer names the bands' setting.
    if (isBand(setting) && !applyingPreset_) view_.setText(frm_to_p::kPresets, "");
    // Without this return a slider's value would go on to the effect options: a volume of 1 would
    // check optDry.
    return;
  }
  const auto& options = setting == Setting::Output ? frm_to_p::kOutputOptions : frm_to_p::kEffectOptions;
  for (std::size_t i = 0; i < options.size(); ++i) view_.setChecked(options[i], static_cast<int>(i) == value);
}

}  // namespace kantelo
