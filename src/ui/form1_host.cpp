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

#include "ui/form1.h"

namespace kantelo {

void Form1::setTagCaption(TagLabel label, const std::string& caption) {
  QLabel* tag = label == TagLabel::Game ? lblGame_ : label == TagLabel::Song ? lblSong_ : lblArtist_;
  tag->setText(QString::fromStdString(caption));
  tag->adjustSize();
}

std::string Form1::gameCaption() const {
  return lblGame_->text().toStdString();
}

std::array<int, 4> Form1::volumeSliders() const {
  return {sliders_[0]->value(), sliders_[1]->value(), sliders_[2]->value(), sliders_[3]->value()};
}

void Form1::setProgress(int value) {
  apuLoad_->setValue(value);
}

void Form1::setStatusText(const std::string& text) {
  txtUploadSpeed_->setText(QString::fromStdString(text));
  txtUploadSpeed_->setCursorPosition(0);  // show the text from its start, as a long one is cut at its end
}

void Form1::setPokeText(int port, const std::string& text) {
  txtIn_.at(static_cast<std::size_t>(port))->setText(QString::fromStdString(text));
}

void Form1::showMessage(const std::string& title, const std::string& text) {
  messageDisplay_(title, text);
}

void Form1::enablebuttons(bool enabled) {
  for (QLineEdit* poke : txtIn_) poke->setEnabled(enabled);
  for (QPushButton* load : {cmdReset_, cmdLoadAPU_, cmdLoadPrev_}) load->setEnabled(enabled);
  tmrReadport_->setEnabled(enabled);
  // After a load the driver panel's status poll keeps running, so its display works.
  if (!enabled) stopDriverPoll();
}

void Form1::yield() {
  QCoreApplication::processEvents();
}

// The driver panel is optional: these are skipped until a panel has registered itself.
void Form1::stopDriverPoll() {
  if (driverPanel_) driverPanel_->stopDriverPoll();
}

void Form1::checkStateType() {
  if (driverPanel_) driverPanel_->checkStateType();
}

void Form1::setDriverPanelVisible(bool visible) {
  if (driverPanel_) driverPanel_->setDriverPanelVisible(visible);
}

void Form1::hideSoakButtons() {
  cmdHide_->hide();
  Initialize_->hide();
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
      this, [this, paths] { commands_->dropFiles(paths); }, Qt::QueuedConnection);
}

void Form1::closeEvent(QCloseEvent* event) {
  commands_->windowClosed();
  if (driverPanel_) driverPanel_->closeDriverPanel();
  QWidget::closeEvent(event);
}

}  // namespace kantelo
