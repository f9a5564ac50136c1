#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "ui/form1.h"
#include "ui/playlist_window.h"
#include "ui/voice_view.h"

namespace kantelo {

void Form1::setTagCaption(TagLabel label, const std::string& caption) {
  QLabel* tag = label == TagLabel::Game ? gameTag_ : label == TagLabel::Song ? songTag_ : artistTag_;
  tag->setText(QString::fromStdString(caption));
  tag->adjustSize();
}

std::string Form1::gameCaption() const {
  return gameTag_->text().toStdString();
}

std::array<int, 4> Form1::volumeSliders() const {
  std::array<int, 4> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = volumeSliders_[i]->value();
  return values;
}

void Form1::setProgress(int value) {
  uploadProgress_->setValue(value);
}

void Form1::setStatusText(const std::string& text) {
  statusBox_->setText(QString::fromStdString(text));
  statusBox_->setCursorPosition(0);  // show the text from its start, as a long one is cut at its end
}

void Form1::setPokeText(int port, const std::string& text) {
  pokeBoxes_.at(static_cast<std::size_t>(port))->setText(QString::fromStdString(text));
}

void Form1::showMessage(const std::string& title, const std::string& text) {
  messageDisplay_(title, text);
}

void Form1::enablebuttons(bool enabled) {
  // Disabling the control that has the focus would hand it to the next box along (the rate box);
  // it goes back where it was when the load ends.
  if (!enabled) {
    QWidget* focus = focusWidget();
    const bool loadControl = std::find(pokeBoxes_.begin(), pokeBoxes_.end(), focus) != pokeBoxes_.end() ||
                             focus == resetButton_ || focus == loadButton_ || focus == loadPreviousButton_;
    focusBeforeLoad_ = loadControl ? focus : nullptr;
  }
  for (QLineEdit* poke : pokeBoxes_) poke->setEnabled(enabled);
  for (QPushButton* load : {resetButton_, loadButton_, loadPreviousButton_}) load->setEnabled(enabled);
  monitorTimer_->setEnabled(enabled);
  if (enabled && focusBeforeLoad_) {
    focusBeforeLoad_->setFocus(Qt::OtherFocusReason);
    focusBeforeLoad_ = nullptr;
  }
  // After a load the driver panel's status poll keeps running, so its display works.
  if (!enabled) stopDriverPoll();
}

void Form1::yield() {
  QCoreApplication::processEvents();
}

// The driver panel is optional: these are skipped until a panel has registered itself.
void Form1::stopDriverPoll() {
  if (driverPanelHook_) driverPanelHook_->stopDriverPoll();
}

void Form1::checkStateType() {
  if (driverPanelHook_) driverPanelHook_->checkStateType();
}

void Form1::setDriverPanelVisible(bool visible) {
  if (driverPanelHook_) driverPanelHook_->setDriverPanelVisible(visible);
}

void Form1::hideSoakButtons() {
  hideButton_->hide();
  soakButton_->hide();
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  // Every drop of files is taken; dropEvent decides what to do with it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  // The load runs after the drop has been answered, so the program the files came from is not
  // kept waiting for the whole upload.
  QMetaObject::invokeMethod(
      this,
      [this, paths] {
        // A folder or an archive opens as a playlist; a song loads as before.
        if (!paths.empty() && opensAsPlaylist(paths.front())) {
          PlaylistWindow& playlist = playlistWindow();
          playlist.open(paths.front());
          playlist.show();
          playlist.raise();
          return;
        }
        commands_->dropFiles(paths);
      },
      Qt::QueuedConnection);
}

void Form1::closeEvent(QCloseEvent* event) {
  commands_->windowClosed();
  if (driverPanelHook_) driverPanelHook_->closeDriverPanel();
  if (playlistWindow_) playlistWindow_->close();
  if (voiceView_) voiceView_->close();
  QWidget::closeEvent(event);
}

}  // namespace kantelo
