/*
 * Hosts the main window's controls and carries calls both ways between them and MainPresenter. The
 * constructor builds the controls from layout tables, then wires their Qt signals to the
 * presenter, mostly by object name; the presenter answers through the view methods, which set
 * timers, open dialogs or bring up other windows. The playlist and voice windows are made on
 * demand and call back into presenter_, so it must exist before they are used.
 */
#include "ui/form1.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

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

// The order matters: controls come first because widget() and findChild() look them up and the
// results are used without a null check, and the timers and the Esc shortcut come before the
// presenter, which reaches them through setTimer and listenForEscape.
Form1::Form1(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad, QWidget* parent)
    : QWidget(parent),
      ControlSetters(static_cast<QWidget&>(*this)),
      port_(port),
      clock_(clock),
      messageDisplay_([this](const std::string& title, const std::string& text) {
        // exec() runs its own event loop until the box is answered, so timer ticks can reach the
        // presenter meanwhile.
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

  // The callback reads presenter_ when it is called, not here, where it is still null; nothing may
  // ask for the game tag before the presenter is made below.
  driverPanel_ = qtDriverPanel(
      port, clock, [this] { return presenter_->gameTag(); }, this);
  driverPanelHook_ = driverPanel_.get();
  presenter_ = std::make_unique<MainPresenter>(port, clock, static_cast<MainWindowView&>(*this),
                                               static_cast<DriverHandover&>(*this), makeLoad);
  // Wired before windowLoaded, so that signals raised by the first values it sets already reach
  // the presenter.
  connectEvents();
  presenter_->windowLoaded();
  meterTimer_->start();
}

// Defined here because the header only declares PlaylistWindow and VoiceView. Members go in
// reverse order, so both windows are gone before the presenter their callbacks use.
Form1::~Form1() = default;

PlaylistWindow& Form1::playlistWindow() {
  if (!playlistWindow_) {
    playlistWindow_ = std::make_unique<PlaylistWindow>(
        clock_,
        [this](const player::PlaylistEntry& e, double length, double fade) {
          presenter_->commands().playEntry(e, length, fade);
        },
        [this] { showVoiceView(); },
        PlaylistHooks{[this](double length, double fade) { presenter_->commands().fadeAt(length, fade); },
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
  // The search is recursive and also finds the scroll bars inside Text1, so the presenter can be
  // called with a name that no layout entry carries. Names are copied now; a later rename would
  // not be noticed.
  for (auto* control : findChildren<QAbstractSlider*>()) {
    connect(control, &QAbstractSlider::valueChanged, this,
            [&p, name = control->objectName().toStdString()](int value) { p.valueChanged(name, value); });
  }
  // With tracking off, valueChanged waits for the end of a drag; sliderMoved still reports each
  // step of it.
  connect(static_cast<QScrollBar*>(widget(form1::kMonitorPeriod)), &QScrollBar::sliderMoved, this,
          [&p](int ms) { p.monitorPeriodDragged(ms); });
  // clicked comes from a user's click but not from setChecked, so the presenter can set a box
  // without being called back.
  for (auto* button : findChildren<QAbstractButton*>()) {
    connect(button, &QAbstractButton::clicked, this,
            [&p, name = button->objectName().toStdString()] { p.clicked(name); });
  }
  connect(monitorTimer_, &IntervalTimer::timeout, this, [&p] { p.monitorTick(); });
  connect(meterTimer_, &QTimer::timeout, this, [&p] { p.meterTick(); });
  connect(findChild<QPlainTextEdit*>("Text1"), &QPlainTextEdit::textChanged, this,
          [this] { presenter_->scriptChanged(*scriptBox_); });
  connect(stopSoakKey_, &QShortcut::activated, this, [&p] { p.escapePressed(); });
}

// The name is ignored, since monitorTimer_ is the one timer set this way.
void Form1::setTimer(std::string_view, int periodMs) {
  monitorTimer_->setPeriod(periodMs);
}

void Form1::listenForEscape(bool listen) {
  stopSoakKey_->setEnabled(listen);
}

std::optional<std::string> Form1::chooseFile(const form1::FileFilter& filter) {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), qs(filter.caption));
  return path.isEmpty() ? std::nullopt : std::optional(path.toStdString());
}

// Pending clicks, ticks and drops are handled inside this call, so the presenter can be entered
// again before its caller continues.
void Form1::yield() {
  QCoreApplication::processEvents();
}

void Form1::showPlaylist() {
  showOnTop(playlistWindow());
}

void Form1::showVoiceView() {
  showOnTop(voiceView());
}

void Form1::openPlaylist(const std::filesystem::path& path) {
  playlistWindow().open(path);
  showOnTop(playlistWindow());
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

// The paths are copied out because the event and its data are gone when the queued call runs. A
// URL that is not a local file becomes an empty string and stays in the list.
void Form1::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  // The load runs after the drop has been answered, so the program the files came from is not
  // kept waiting for the whole upload.
  QMetaObject::invokeMethod(
      this, [this, paths] { presenter_->filesDropped(paths); }, Qt::QueuedConnection);
}

// The presenter hears of the closing first, while the other windows still exist. The pointers are
// tested directly, as playlistWindow() and voiceView() would create a window just to close it.
void Form1::closeEvent(QCloseEvent* event) {
  presenter_->windowClosed();
  if (driverPanelHook_) driverPanelHook_->closeDriverPanel();
  if (playlistWindow_) playlistWindow_->close();
  if (voiceView_) voiceView_->close();
  QWidget::closeEvent(event);
}

}  // namespace kantelo
