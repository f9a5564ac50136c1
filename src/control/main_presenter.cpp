#include "control/main_presenter.h"

#include <algorithm>

#include "base/text_format.h"
#include "control/playlist_presenter.h"
#include "spc/prepare_image.h"

namespace kantelo {

MainPresenter::MainPresenter(ApuPortLibrary& port, Clock& clock, MainWindowView& view, DriverHandover& driver,
                             const LoadFactory& makeLoad)
    : view_(view), driver_(driver) {
  commands_ = std::make_unique<MainCommands>(port, clock, state_, *this, *this,
                                             makeLoad(port, *this, driver, state_, clock));
}

void MainPresenter::windowLoaded() {
  for (std::size_t i = 0; i < form1::kVolumeSliders.size(); ++i)
    view_.setValue(form1::kVolumeSliders[i], kNoVolumeOverrides[i]);
  for (std::size_t i = 0; i < form1::kVolumeSliders.size(); ++i) showVolumeValue(i);
  setMonitorPeriod(0);
  for (const auto& [option, mode] : form1::kEchoOptions) {
    if (view_.isChecked(option)) {
      commands_->setEchoClearMode(mode);
      break;
    }
  }
  view_.setToolTip(form1::kVerifyUpload, std::string(form1::kVerifyUploadTip));
  verifyUploadClicked();
}

void MainPresenter::clicked(std::string_view control) {
  using Click = void (MainPresenter::*)();
  static constexpr std::pair<std::string_view, Click> kClicks[] = {
      {form1::kReset, &MainPresenter::resetClicked},
      {form1::kLoad, &MainPresenter::loadClicked},
      {form1::kLoadPrevious, &MainPresenter::loadPreviousClicked},
      {form1::kGetVol, &MainPresenter::getVolClicked},
      {form1::kHide, &MainPresenter::hideClicked},
      {form1::kInitialize, &MainPresenter::initializeClicked},
      {form1::kVerifyUpload, &MainPresenter::verifyUploadClicked}};
  for (const auto& [name, click] : kClicks) {
    if (control == name) (this->*click)();
  }
  for (std::size_t i = 0; i < form1::kEchoOptions.size(); ++i) {
    if (control == form1::kEchoOptions[i].name) echoOptionClicked(i);
  }
  if (control == kPlaylistButton.name) view_.showPlaylist();
  if (control == kVoicesButton.name) view_.showVoiceView();
}

void MainPresenter::valueChanged(std::string_view control, int value) {
  if (control == form1::kMonitorPeriod) setMonitorPeriod(value);
  for (std::size_t i = 0; i < form1::kVolumeSliders.size(); ++i) {
    if (control == form1::kVolumeSliders[i]) showVolumeValue(i);
  }
}

void MainPresenter::loadClicked() {
  commands_->loadChosenFile(view_.chooseFile(form1::kSpcFiles));
}

void MainPresenter::filesDropped(const std::vector<std::string>& paths) {
  if (!paths.empty() && opensAsPlaylist(pathFromText(paths.front()))) {
    view_.openPlaylist(pathFromText(paths.front()));
  } else {
    commands_->dropFiles(paths);
  }
}

void MainPresenter::resetClicked() {
  driver_.stopDriverPoll();
  driver_.setDriverPanelVisible(false);
  commands_->resetApu();
}

void MainPresenter::getVolClicked() {
  const auto readings = commands_->getVol();
  if (!readings) {
    setStatusText(std::string(form1::kNoFileRead));
    return;
  }
  for (std::size_t i = 0; i < form1::kVolumeSliders.size(); ++i) {
    volumeNotes_[i] = (*readings)[i].toolTip;
    view_.setValue(form1::kVolumeSliders[i], (*readings)[i].value);
    showVolumeValue(i);
  }
}

void MainPresenter::showVolumeValue(std::size_t slider) {
  const int value = view_.value(form1::kVolumeSliders[slider]);
  // Get Vol's note on a clipped reading holds as long as the slider stays at the maximum it put there.
  if (value != kVolumeSliders[slider].maximum) volumeNotes_[slider].clear();
  std::string text = std::to_string(value);
  if (value == kNoVolumeOverrides[slider]) text += ": the file's own volume";
  if (!volumeNotes_[slider].empty()) text += "\n" + volumeNotes_[slider];
  view_.setToolTip(form1::kVolumeSliders[slider], text);
  showOverrides();
}

void MainPresenter::showOverrides() {
  // The sliders keep their values from song to song, so an override says so where it is.
  for (std::size_t frame = 0; frame < form1::kVolumeFrames.size(); ++frame) {
    bool overriding = false;
    for (std::size_t i = 2 * frame; i < 2 * frame + 2; ++i)
      overriding |= view_.value(form1::kVolumeSliders[i]) != kNoVolumeOverrides[i];
    const std::string_view frameName = form1::kVolumeFrames[frame];
    view_.setText(frameName, std::string(layoutText(kForm1Layout, frameName)) +
                                 std::string(overriding ? form1::kOverrideMark : ""));
    view_.setToolTip(frameName, overriding ? std::string(form1::kOverrideTip) : std::string());
  }
}

void MainPresenter::echoOptionClicked(std::size_t option) {
  for (std::size_t i = 0; i < form1::kEchoOptions.size(); ++i)
    view_.setChecked(form1::kEchoOptions[i].name, i == option);
  commands_->setEchoClearMode(form1::kEchoOptions[option].mode);
}

void MainPresenter::verifyUploadClicked() {
  state_.verifyUpload = view_.isChecked(form1::kVerifyUpload);
}

void MainPresenter::initializeClicked() {
  // A second click arrives inside the running check's yields and only stops it; the first click's
  // call returns when the check has ended, however it ended.
  const bool starting = !commands_->soakRunning();
  if (starting) showSoakRunning(true);
  commands_->initialize();
  if (starting) showSoakRunning(false);
  view_.setChecked(form1::kInitialize, commands_->soakRunning());
}

void MainPresenter::escapePressed() {
  if (commands_->soakRunning()) initializeClicked();
}

void MainPresenter::showSoakRunning(bool running) {
  const std::string how = running ? std::string(form1::kSoakRunningTip) : std::string();
  view_.setChecked(form1::kInitialize, running);
  view_.setToolTip(form1::kInitialize, how);
  // Still there to read once Hide has taken the buttons away, unless the audio notice is.
  if (audioNotice_.empty()) view_.setToolTip(form1::kStatus, how);
  view_.listenForEscape(running);
}

void MainPresenter::setMonitorPeriod(int milliseconds) {
  if (view_.value(form1::kMonitorPeriod) != milliseconds) view_.setValue(form1::kMonitorPeriod, milliseconds);
  monitorPeriod_ = milliseconds;
  showMonitorPeriod(milliseconds);
  applyMonitorTimer();
}

void MainPresenter::showMonitorPeriod(int milliseconds) {
  view_.setToolTip(form1::kMonitorPeriod, milliseconds == 0
                                              ? std::string("Monitor period: 0 (off)")
                                              : "Monitor period: " + std::to_string(milliseconds) + " ms");
}

void MainPresenter::applyMonitorTimer() {
  // A period of 0 is idle; a load pauses the monitor and keeps its period.
  view_.setTimer(form1::kMonitorTimer, monitorEnabled_ ? monitorPeriod_ : 0);
}

void MainPresenter::monitorTick() {
  const bool ok = commands_->monitorTick(
      [this](int port, const std::string& text) { view_.setText(form1::kMonitorBoxes.at(port), text); });
  // A monitor that cannot reach the port would report it again at every tick: park it instead.
  if (!ok) setMonitorPeriod(0);
}

void MainPresenter::meterTick() {
  view_.setText(form1::kRate, commands_->meterTick());
  checkAudioNotice();
}

void MainPresenter::checkAudioNotice() {
  // Not in the middle of a load, whose own status text would replace the notice at once.
  if (!audioNoticeSource_ || commands_->loadRunning()) return;
  const std::string notice = audioNoticeSource_();
  if (notice.empty()) return;
  audioNoticeSource_ = nullptr;
  audioNotice_ = notice;
  // A text the load or the soak check put in the status box stays: the tooltips tell.
  if (statusText_.empty()) setStatusText(std::string(form1::kNoSoundDevice));
  view_.setToolTip(form1::kStatus, notice);
  view_.setToolTip(form1::kImage, notice);
}

int MainPresenter::pokeKey(std::size_t index, const std::string& text, int code) {
  return commands_->pokeKey(static_cast<int>(index), text, code);
}

void MainPresenter::setTag(TagLabel label, const std::string& tag) {
  if (label == TagLabel::Game) gameTag_ = tag;
  view_.setText(form1::kTags.at(static_cast<std::size_t>(label)), tagCaption(tag));
}

std::array<int, 4> MainPresenter::volumeSliders() const {
  std::array<int, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = view_.value(form1::kVolumeSliders[i]);
  return values;
}

void MainPresenter::setProgress(int value) {
  view_.setValue(form1::kProgress, value);
}

void MainPresenter::setStatusText(const std::string& text) {
  statusText_ = text;
  view_.setText(form1::kStatus, text);
}

void MainPresenter::setPokeText(int port, const std::string& text) {
  view_.setText(form1::kPokeBoxes.at(static_cast<std::size_t>(port)), text);
}

void MainPresenter::showMessage(const std::string& title, const std::string& text) {
  view_.showMessage(title, text);
}

void MainPresenter::enablebuttons(bool enabled) {
  // Disabling the control that has the focus would hand it to the next control along, or to none;
  // it goes back where it was when the load ends.
  if (!enabled) {
    const std::string focus = view_.focusedControl();
    const bool locked = std::find(form1::kLoadControls.begin(), form1::kLoadControls.end(), focus) !=
                        form1::kLoadControls.end();
    focusBeforeLoad_ = locked ? focus : std::string();
  }
  for (std::string_view control : form1::kLoadControls) view_.setEnabled(control, enabled);
  monitorEnabled_ = enabled;
  applyMonitorTimer();
  if (enabled && !focusBeforeLoad_.empty()) {
    view_.setFocus(focusBeforeLoad_);
    focusBeforeLoad_.clear();
  }
  // After a load the driver panel's status poll keeps running, so its display works.
  if (!enabled) driver_.stopDriverPoll();
}

void MainPresenter::hideSoakButtons() {
  view_.setVisible(form1::kHide, false);
  view_.setVisible(form1::kInitialize, false);
}

}  // namespace kantelo
