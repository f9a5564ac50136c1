#include "ui/form1.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolTip>

#include "player/fade.h"
#include "ui/control_factory.h"
#include "ui/escape_key.h"
#include "ui/fit_text.h"
#include "ui/frm_to_p.h"
#include "ui/playlist_window.h"
#include "ui/poke_box.h"
#include "ui/program_icon.h"
#include "ui/voice_view.h"

namespace kantelo {

namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QStringList qsList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& t : texts) list << qs(t);
  return list;
}

void showOnTop(QWidget& w) {
  w.show();
  w.raise();
  w.activateWindow();
}

}  // namespace

Form1::Form1(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad, QWidget* parent)
    : QWidget(parent),
      port_(port),
      clock_(clock),
      messageDisplay_([this](const std::string& title, const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Ok, this);
        box.exec();
      }) {
  setObjectName("form1");
  setWindowTitle(kForm1Title);
  setWindowIcon(programIcon());
  setFixedSize(kForm1Width, kForm1Height);
  setAcceptDrops(true);
  buildControls(*this, kForm1Layout);
  buildControls(*this, {&kPlaylistButton, 1});
  buildControls(*this, {&kVerifyUploadBox, 1});
  // The monitor's period changes when a click or a drag has ended, not at every step of a drag.
  static_cast<QScrollBar*>(widget(form1::kMonitorPeriod))->setTracking(false);
  fitFontToTexts(*widget(form1::kRate), qsList(form1::kRateTexts));
  fitFontToTexts(*widget(form1::kStatus), qsList(form1::kStatusTexts));
  monitorTimer_ = new IntervalTimer(qs(form1::kMonitorTimer), this);
  meterTimer_ = new QTimer(this);
  meterTimer_->setObjectName("Timer1");
  meterTimer_->setInterval(kMeterMilliseconds);
  stopSoakKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  stopSoakKey_->setEnabled(false);
  scriptBox_ = std::make_unique<QtScriptBox>(*findChild<QPlainTextEdit*>("Text1"), escapeKeyDown);

  driverPanel_ = qtDriverPanel(
      port, clock, [this] { return presenter_->gameTag(); }, this);
  driverPanelHook_ = driverPanel_.get();
  presenter_ = std::make_unique<MainPresenter>(port, clock, static_cast<MainWindowView&>(*this),
                                               static_cast<DriverHandover&>(*this), makeLoad);
  connectEvents();
  presenter_->windowLoaded();
  meterTimer_->start();
}

Form1::~Form1() = default;

QWidget* Form1::widget(std::string_view control) const {
  return findChild<QWidget*>(qs(control));
}

PlaylistWindow& Form1::playlistWindow() {
  if (!playlistWindow_) {
    playlistWindow_ = std::make_unique<PlaylistWindow>(
        clock_,
        [this](const player::PlaylistEntry& e, double length, double fade) {
          if (e.bytes)
            presenter_->commands().loadSong(*e.bytes, e.name);
          else
            presenter_->commands().loadSong(e.path.string());
          player::fadeAtEnd(port_, length, fade);
        },
        [this] { showOnTop(voiceView()); },
        PlaylistHooks{[this](double length, double fade) { player::fadeAtEnd(port_, length, fade); },
                      [this] { return presenter_->state().EchoClearMode; }});
  }
  return *playlistWindow_;
}

VoiceView& Form1::voiceView() {
  if (!voiceView_) {
    // Only a virtual APU lets the view look inside; the hardware's library leaves it saying so.
    voiceView_ = std::make_unique<VoiceView>(
        dynamic_cast<ApuInspector*>(&port_), [this] { return presenter_->commands().lastSong(); },
        [this] { return presenter_->state().EchoClearMode; });
  }
  return *voiceView_;
}

void Form1::connectEvents() {
  MainPresenter& p = *presenter_;
  for (std::size_t i = 0; i < form1::kPokeBoxes.size(); ++i) {
    auto* poke = static_cast<PokeBox*>(widget(form1::kPokeBoxes[i]));
    poke->setKeyFilter([&p, poke, i](int code) { return p.pokeKey(i, poke->text().toStdString(), code); });
  }
  auto* period = static_cast<QScrollBar*>(widget(form1::kMonitorPeriod));
  connect(period, &QScrollBar::valueChanged, this, [&p](int ms) { p.monitorPeriodChanged(ms); });
  connect(period, &QScrollBar::sliderMoved, this, [&p](int ms) { p.monitorPeriodDragged(ms); });
  for (std::size_t i = 0; i < form1::kVolumeSliders.size(); ++i) {
    connect(static_cast<QSlider*>(widget(form1::kVolumeSliders[i])), &QSlider::valueChanged, this,
            [&p, i] { p.volumeChanged(i); });
  }
  connect(monitorTimer_, &IntervalTimer::timeout, this, [&p] { p.monitorTick(); });
  connect(meterTimer_, &QTimer::timeout, this, [&p] { p.meterTick(); });
  connect(findChild<QPlainTextEdit*>("Text1"), &QPlainTextEdit::textChanged, this,
          [this] { presenter_->scriptChanged(*scriptBox_); });
  const std::pair<std::string_view, std::function<void()>> clicks[] = {
      {form1::kReset, [&p] { p.resetClicked(); }},
      {form1::kLoad, [&p] { p.loadClicked(); }},
      {form1::kLoadPrevious, [&p] { p.loadPreviousClicked(); }},
      {form1::kGetVol, [&p] { p.getVolClicked(); }},
      {form1::kHide, [&p] { p.hideClicked(); }},
      {form1::kInitialize, [&p] { p.initializeClicked(); }},
      {form1::kVerifyUpload, [&p] { p.verifyUploadClicked(); }},
      {kPlaylistButton.name, [this] { showOnTop(playlistWindow()); }}};
  for (const auto& [name, click] : clicks)
    connect(static_cast<QAbstractButton*>(widget(name)), &QAbstractButton::clicked, this, click);
  for (std::size_t i = 0; i < form1::kEchoOptions.size(); ++i) {
    connect(static_cast<QAbstractButton*>(widget(form1::kEchoOptions[i].name)), &QAbstractButton::clicked,
            this, [&p, i] { p.echoOptionClicked(i); });
  }
  connect(stopSoakKey_, &QShortcut::activated, this, [&p] { p.escapePressed(); });
}

void Form1::setText(std::string_view control, const std::string& text) {
  QWidget* w = widget(control);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(qs(text));
    label->adjustSize();
  } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
    box->setText(qs(text));
    box->setCursorPosition(0);  // shown from its start, as a long one is cut at its end
  } else if (auto* frame = qobject_cast<QGroupBox*>(w)) {
    frame->setTitle(qs(text));
  }
}

void Form1::setToolTip(std::string_view control, const std::string& text) {
  QWidget* w = widget(control);
  w->setToolTip(qs(text));
  // While it is being dragged, a slider shows its reading at once.
  if (auto* slider = qobject_cast<QAbstractSlider*>(w); slider && slider->isSliderDown())
    QToolTip::showText(QCursor::pos(), qs(text), slider);
}

void Form1::setEnabled(std::string_view control, bool enabled) {
  widget(control)->setEnabled(enabled);
}

void Form1::setVisible(std::string_view control, bool visible) {
  widget(control)->setVisible(visible);
}

void Form1::setChecked(std::string_view control, bool checked) {
  static_cast<QAbstractButton*>(widget(control))->setChecked(checked);
}

bool Form1::isChecked(std::string_view control) const {
  return static_cast<QAbstractButton*>(widget(control))->isChecked();
}

void Form1::setValue(std::string_view control, int value) {
  QWidget* w = widget(control);
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
    slider->setValue(value);
  } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
    bar->setValue(value);
  }
}

int Form1::value(std::string_view control) const {
  QWidget* w = widget(control);
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) return slider->value();
  if (auto* bar = qobject_cast<QProgressBar*>(w)) return bar->value();
  return 0;
}

std::string Form1::focusedControl() const {
  QWidget* focus = focusWidget();
  return focus ? focus->objectName().toStdString() : std::string();
}

void Form1::setFocus(std::string_view control) {
  widget(control)->setFocus(Qt::OtherFocusReason);
}

void Form1::setTimer(std::string_view, int periodMs) {
  monitorTimer_->setPeriod(periodMs);
}

void Form1::listenForEscape(bool listen) {
  stopSoakKey_->setEnabled(listen);
}

std::optional<std::string> Form1::chooseSpcFile() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kSpcFilter);
  return path.isEmpty() ? std::nullopt : std::optional(path.toStdString());
}

void Form1::showMessage(const std::string& title, const std::string& text) {
  messageDisplay_(title, text);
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
        presenter_->filesDropped(paths);
      },
      Qt::QueuedConnection);
}

void Form1::closeEvent(QCloseEvent* event) {
  presenter_->windowClosed();
  if (driverPanelHook_) driverPanelHook_->closeDriverPanel();
  if (playlistWindow_) playlistWindow_->close();
  if (voiceView_) voiceView_->close();
  QWidget::closeEvent(event);
}

}  // namespace kantelo
