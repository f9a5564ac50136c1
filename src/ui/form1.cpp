#include "ui/form1.h"

#include <QCursor>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "player/recording.h"
#include "spc/prepare_image.h"
#include "ui/escape_key.h"
#include "ui/fit_text.h"
#include "ui/frm_to_p.h"
#include "ui/playlist_window.h"
#include "ui/poke_box.h"
#include "ui/program_icon.h"
#include "ui/voice_view.h"

namespace kantelo {

namespace {

// Places are at 96 dpi, as the window was designed; children of a frame sit relative to it.
template <class W>
W* place(W* widget, const QString& name, QRect geometry) {
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

// A label sized to its text.
QLabel* autoSizeLabel(QWidget* parent, const QString& name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(at);
  label->adjustSize();
  return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, QRect geometry) {
  return place(new QPushButton(caption, parent), name, geometry);
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
  return place(new QLineEdit(text, parent), name, geometry);
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, QRect geometry) {
  return place(new QGroupBox(caption, parent), name, geometry);
}

// From "no override" up to the slider's maximum.
QSlider* volumeSlider(QWidget* parent, const QString& name, int noOverride, int maximum, QPoint at) {
  auto* slider = place(new QSlider(Qt::Vertical, parent), name, QRect(at, QSize(25, 105)));
  slider->setRange(noOverride, maximum);
  slider->setSingleStep(1);
  slider->setPageStep(5);
  return slider;
}

// The widest texts the status box shows: the upload time (seven significant digits, so up to eight
// decimals below 0.1 s), the soak check's countdown and ends, and the window's own notes.
const QStringList kStatusTexts = {"Time to Upload: 0.08888888 seconds", "18.88888  seconds to go.",
                                  "Parallel port check stopped.",       "Parallel port Initialized.",
                                  "Get Vol: no file read yet",          "No sound device found"};
// The rate box: bytes per second, beyond what any port reaches.
const QStringList kRateTexts = {"8888888 B/s"};

constexpr int kPortRowTop[4] = {24, 48, 72, 96};
constexpr const char* kPortAddress[4] = {"$2140", "$2141", "$2142", "$2143"};
constexpr const char* kPortLabelName[4] = {"Label2", "Label3", "Label1", "Label4"};

}  // namespace

Form1::Form1(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad, QWidget* parent)
    : QWidget(parent),
      port_(port),
      clock_(clock),
      messageDisplay_([this](const std::string& title, const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok, this);
        box.exec();
      }) {
  setObjectName("form1");
  setWindowTitle("Kantelo Win");
  setWindowIcon(programIcon());
  setFixedSize(569, 324);
  setAcceptDrops(true);
  commands_ = std::make_unique<MainCommands>(port, clock, state_, *this, *this,
                                             makeLoad(port, *this, *this, state_, clock));
  driverPanel_ = std::make_unique<DriverPanel>(
      port, clock, [this] { return gameCaption(); }, this);
  driverPanelHook_ = driverPanel_.get();
  buildControls();
  connectEvents();
  windowLoaded();
}

Form1::~Form1() = default;

PlaylistWindow& Form1::playlistWindow() {
  if (!playlistWindow_) {
    playlistWindow_ = std::make_unique<PlaylistWindow>(
        clock_,
        [this](const player::PlaylistEntry& e, double length, double fade) {
          if (e.bytes)
            commands_->loadSong(*e.bytes, e.name);
          else
            commands_->loadSong(e.path.string());
          // On the virtual APU the song fades out as its time runs out; hardware plays to the end.
          if (auto* inspector = dynamic_cast<ApuInspector*>(&port_)) {
            const auto frames = [](double seconds) {
              return static_cast<int>(std::clamp(std::round(seconds * player::kOutputRate), 0.0, 2.0e9));
            };
            inspector->setFade(frames(length), frames(fade));
          }
        },
        [this] {
          VoiceView& voices = voiceView();
          voices.show();
          voices.raise();
          voices.activateWindow();
        });
  }
  return *playlistWindow_;
}

VoiceView& Form1::voiceView() {
  if (!voiceView_) {
    // Only a virtual APU lets the view look inside; the hardware's library leaves it saying so.
    voiceView_ = std::make_unique<VoiceView>(
        dynamic_cast<ApuInspector*>(&port_), [this] { return commands_->lastSong(); },
        [this] { return state_.EchoClearMode; });
  }
  return *voiceView_;
}

void Form1::buildControls() {
  image_ = place(new QLabel(this), "Image1", QRect(0, 0, 32, 32));
  image_->setPixmap(programPixmap(32));

  // Port panel
  for (int i = 0; i < 4; ++i) {
    autoSizeLabel(this, kPortLabelName[i], kPortAddress[i], QPoint(40, kPortRowTop[i] + 8));
    auto* poke = new PokeBox(
        QString("txtIn%1").arg(i),
        [this, i](int code) { return commands_->pokeKey(i, pokeBoxes_[i]->text().toStdString(), code); },
        this);
    poke->setGeometry(80, kPortRowTop[i], 41, 25);
    poke->setMaxLength(2);
    pokeBoxes_[i] = poke;
    monitorBoxes_[i] = textBox(this, QString("txtOut%1").arg(i), "", QRect(120, kPortRowTop[i], 41, 25));
  }
  monitorPeriod_ = place(new QScrollBar(Qt::Horizontal, this), "HScroll1", QRect(192, 24, 209, 17));
  monitorPeriod_->setRange(0, 1000);
  monitorPeriod_->setSingleStep(1);
  monitorPeriod_->setPageStep(1);
  // The period changes when a click or a drag has ended, not at every step of a drag.
  monitorPeriod_->setTracking(false);
  monitorTimer_ = new IntervalTimer("tmrReadport", this);

  // Load row and progress
  resetButton_ = button(this, "cmdReset", "Reset APU", QRect(168, 96, 65, 25));
  loadButton_ = button(this, "cmdLoadAPU", "Load APU", QRect(240, 96, 65, 25));
  loadPreviousButton_ = button(this, "cmdLoadPrev", "Load Previous", QRect(312, 96, 89, 25));
  uploadProgress_ = place(new QProgressBar(this), "apuLoad", QRect(16, 128, 385, 17));
  uploadProgress_->setRange(0, 65535);
  uploadProgress_->setValue(0);
  uploadProgress_->setTextVisible(false);

  // Tags: every label reads "Game:" until the first load.
  autoSizeLabel(this, "Label5", "Game:", QPoint(24, 160));
  autoSizeLabel(this, "Label6", "Song:", QPoint(24, 184));
  autoSizeLabel(this, "Label7", "Artist:", QPoint(24, 208));
  gameTag_ = autoSizeLabel(this, "lblGame", "Game:", QPoint(80, 160));
  songTag_ = autoSizeLabel(this, "lblSong", "Game:", QPoint(80, 184));
  artistTag_ = autoSizeLabel(this, "lblArtist", "Game:", QPoint(80, 208));
  for (QLabel* tag : {gameTag_, songTag_, artistTag_}) {
    tag->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tag->adjustSize();
  }

  // Status boxes, rate meter, script box
  rateBox_ = textBox(this, "txtReadSpeed", "Text1", QRect(32, 232, 89, 19));
  statusBox_ = textBox(this, "txtUploadSpeed", "", QRect(128, 232, 209, 19));
  fitFontToTexts(*rateBox_, kRateTexts);
  fitFontToTexts(*statusBox_, kStatusTexts);
  meterTimer_ = new QTimer(this);
  meterTimer_->setObjectName("Timer1");
  meterTimer_->setInterval(100);
  scriptEdit_ = place(new QPlainTextEdit(this), "Text1", QRect(16, 256, 193, 65));
  scriptEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scriptBox_ = std::make_unique<QtScriptBox>(*scriptEdit_, escapeKeyDown);

  // Echo-region choice
  QGroupBox* echoClearFrame = frame(this, "Frame1", "Echo Region Clear", QRect(224, 256, 185, 65));
  auto* yes = place(new QRadioButton("Yes", echoClearFrame), "Option1", QRect(16, 16, 57, 17));
  auto* no = place(new QRadioButton("No", echoClearFrame), "Option2", QRect(16, 40, 57, 17));
  auto* autoClear = place(new QRadioButton("Auto", echoClearFrame), "Option3", QRect(104, 16, 57, 17));
  no->setChecked(true);
  echoOptions_ = {{{yes, kEchoClearYes}, {no, kEchoClearNo}, {autoClear, kEchoClearAuto}}};

  // Volume overrides
  QGroupBox* masterFrame = frame(this, "Frame2", "Master Vol", QRect(408, 16, 73, 129));
  QGroupBox* echoVolumeFrame = frame(this, "Frame3", "Echo Vol", QRect(488, 16, 73, 129));
  // Left and right of the master volume, then of the echo volume.
  for (std::size_t i = 0; i < kVolumeSliders.size(); ++i) {
    volumeSliders_[i] =
        volumeSlider(i < 2 ? masterFrame : echoVolumeFrame, QString("Slider%1").arg(i + 1),
                     kNoVolumeOverrides[i], kVolumeSliders[i].maximum, QPoint(i % 2 == 0 ? 8 : 40, 16));
  }
  getVolButton_ = button(this, "Command1", "Get Vol", QRect(496, 296, 57, 25));

  // Soak check
  hideButton_ = button(this, "cmdHide", "Hide", QRect(416, 264, 65, 25));
  soakButton_ = button(this, "Initialize", "Initialize", QRect(416, 296, 65, 25));
  soakButton_->setCheckable(true);  // down while the check runs
  stopSoakKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  stopSoakKey_->setEnabled(false);

  // The way to the playlist window, in the free space right of Hide; last in the tab order.
  playlistButton_ = button(this, "cmdPlaylist", "Playlist...", QRect(488, 264, 65, 25));

  // Files dropped anywhere on the window reach its drop handler: the text boxes take no drops of
  // their own, or they would swallow the path that file managers offer as text beside the file.
  for (QLineEdit* box : findChildren<QLineEdit*>()) box->setAcceptDrops(false);
  scriptEdit_->setAcceptDrops(false);
  scriptEdit_->viewport()->setAcceptDrops(false);
}

void Form1::connectEvents() {
  connect(monitorPeriod_, &QScrollBar::valueChanged, monitorTimer_, &IntervalTimer::setPeriod);
  connect(monitorPeriod_, &QScrollBar::valueChanged, this, &Form1::showMonitorPeriod);
  connect(monitorPeriod_, &QScrollBar::sliderMoved, this, &Form1::showMonitorPeriod);
  showMonitorPeriod(monitorPeriod_->value());
  for (std::size_t i = 0; i < volumeSliders_.size(); ++i) {
    connect(volumeSliders_[i], &QSlider::valueChanged, this, [this, i] { showVolumeValue(i); });
    showVolumeValue(i);
  }
  connect(monitorTimer_, &IntervalTimer::timeout, this, &Form1::monitorTick);
  connect(meterTimer_, &QTimer::timeout, this,
          [this] { rateBox_->setText(QString::fromStdString(commands_->meterTick())); });
  connect(meterTimer_, &QTimer::timeout, this, &Form1::checkAudioNotice);
  connect(scriptEdit_, &QPlainTextEdit::textChanged, this, [this] { commands_->scriptChanged(*scriptBox_); });

  connect(resetButton_, &QPushButton::clicked, this, [this] { commands_->resetApu(); });
  connect(loadButton_, &QPushButton::clicked, this, &Form1::loadFromDialog);
  connect(loadPreviousButton_, &QPushButton::clicked, this, [this] { commands_->loadPrevious(); });
  connect(getVolButton_, &QPushButton::clicked, this, &Form1::getVol);
  for (const auto& [option, mode] : echoOptions_)
    connect(option, &QRadioButton::clicked, this, [this, mode = mode] { commands_->setEchoClearMode(mode); });

  connect(hideButton_, &QPushButton::clicked, this, [this] { commands_->hide(); });
  connect(soakButton_, &QPushButton::clicked, this, &Form1::initializeClicked);
  connect(playlistButton_, &QPushButton::clicked, this, [this] {
    PlaylistWindow& playlist = playlistWindow();
    playlist.show();
    playlist.raise();
    playlist.activateWindow();
  });
  connect(stopSoakKey_, &QShortcut::activated, this, [this] {
    if (commands_->soakRunning()) commands_->initialize();
  });
  meterTimer_->start();
}

void Form1::windowLoaded() {
  for (std::size_t i = 0; i < volumeSliders_.size(); ++i) volumeSliders_[i]->setValue(kNoVolumeOverrides[i]);
  for (const auto& [option, mode] : echoOptions_) {
    if (option->isChecked()) {
      commands_->setEchoClearMode(mode);
      break;
    }
  }
}

void Form1::loadFromDialog() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kSpcFilter);
  commands_->loadChosenFile(path.isEmpty() ? std::nullopt : std::optional(path.toStdString()));
}

void Form1::getVol() {
  const auto readings = commands_->getVol();
  if (!readings) {
    setStatusText("Get Vol: no file read yet");
    return;
  }
  for (std::size_t i = 0; i < volumeSliders_.size(); ++i) {
    volumeNotes_[i] = QString::fromStdString((*readings)[i].toolTip);
    volumeSliders_[i]->setValue((*readings)[i].value);
    showVolumeValue(i);
  }
}

void Form1::showVolumeValue(std::size_t slider) {
  QSlider* s = volumeSliders_[slider];
  // Get Vol's note on a clipped reading holds as long as the slider stays at the maximum it put there.
  if (s->value() != s->maximum()) volumeNotes_[slider].clear();
  QString text = s->value() == kNoVolumeOverrides[slider]
                     ? QStringLiteral("%1: the file's own volume").arg(s->value())
                     : QString::number(s->value());
  if (!volumeNotes_[slider].isEmpty()) text += u'\n' + volumeNotes_[slider];
  s->setToolTip(text);
  if (s->isSliderDown()) QToolTip::showText(QCursor::pos(), text, s);
}

void Form1::initializeClicked() {
  // A second click arrives inside the running check's yields and only stops it; the first click's
  // call returns when the check has ended, however it ended.
  const bool starting = !commands_->soakRunning();
  if (starting) showSoakRunning(true);
  commands_->initialize();
  if (starting) showSoakRunning(false);
  soakButton_->setChecked(commands_->soakRunning());
}

void Form1::showSoakRunning(bool running) {
  const QString how =
      running ? QStringLiteral("The port check is running: click Initialize again or press Esc to stop it.")
              : QString();
  soakButton_->setChecked(running);
  soakButton_->setToolTip(how);
  // Still there to read once Hide has taken the buttons away.
  if (!statusBox_->toolTip().startsWith(QStringLiteral("No sound"))) statusBox_->setToolTip(how);
  stopSoakKey_->setEnabled(running);
}

void Form1::checkAudioNotice() {
  // Not in the middle of a load, whose own status text would replace the notice at once.
  if (!audioNoticeSource_ || commands_->loadRunning()) return;
  const QString notice = QString::fromStdString(audioNoticeSource_());
  if (notice.isEmpty()) return;
  audioNoticeSource_ = nullptr;
  setStatusText("No sound device found");
  statusBox_->setToolTip(notice);
  image_->setToolTip(notice);
}

void Form1::showMonitorPeriod(int milliseconds) {
  const QString text = milliseconds == 0 ? QStringLiteral("Monitor period: 0 (off)")
                                         : QStringLiteral("Monitor period: %1 ms").arg(milliseconds);
  monitorPeriod_->setToolTip(text);
  if (monitorPeriod_->isSliderDown()) QToolTip::showText(QCursor::pos(), text, monitorPeriod_);
}

void Form1::monitorTick() {
  const bool ok = commands_->monitorTick([this](int port, const std::string& text) {
    monitorBoxes_[port]->setText(QString::fromStdString(text));
  });
  // A monitor that cannot reach the port would report it again at every tick: park it instead.
  if (!ok) monitorPeriod_->setValue(0);
}

}  // namespace kantelo
