/*
 * Shows the sound driver's control panel as a fixed-size window and hands what the user does there
 * to a separate logic object. Signals and filtered mouse events reach logic_ through guarded; the
 * logic was given this window as its view and answers through methods such as showSetting,
 * setStatus and setPollRunning. The controls are built and given their start values first and
 * connected afterwards, so setting them up sends nothing to the driver. While the poll timer runs,
 * its ticks drive the logic's channel. DriverPanel wraps the window for the main window: it builds
 * it when first needed, places it once and destroys it on close.
 */
#include "ui/frm_to_p.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "control/main_commands.h"
#include "driver/driver_games.h"
#include "ui/fit_text.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

constexpr int kWidth = 446;
constexpr int kHeight = 297;
// At 25 ms the running poll ticks about 40 times a second.
constexpr int kPollMilliseconds = 25;
constexpr int kPageStep = 5;

// How each slider setting (all but the two option groups) steps and ticks; ranges and start values
// come from the logic's table.
struct SliderLook {
  Setting setting;
  // Read for QSlider controls in buildControls, where a vertical one has its direction turned
  // round.
  Qt::Orientation orientation;
  int tickInterval;  // 0: no ticks (the scroll bar)
};

// The volume is entry 0, the bands follow from entry 1, and the fixed indices 10 to 12 count on
// kBandCount being 9. With another band count these three would have to move too.
constexpr std::array<SliderLook, kSettingCount - 2> kSliderLooks = [] {
  std::array<SliderLook, kSettingCount - 2> t{};
  t[0] = {Setting::Volume, Qt::Vertical, 0};
  for (int b = 0; b < kBandCount; ++b) t[static_cast<std::size_t>(1 + b)] = {bandSetting(b), Qt::Vertical, 1};
  t[10] = {Setting::Pan, Qt::Horizontal, 2};
  t[11] = {Setting::Trans, Qt::Horizontal, 1};
  t[12] = {Setting::Pitch, Qt::Horizontal, 2};
  return t;
}();

// The options' captions and, for the effects, their object names, in the order of their values.
constexpr const char* kOutputCaptions[] = {"Stereo", "Mono", "Surround"};
// The loop in buildControls uses an option's index as its setting value, so a caption too many or
// too few would shift or lose a choice; the build stops instead.
static_assert(std::size(kOutputCaptions) == optionCount(Setting::Output));
constexpr std::pair<const char*, const char*> kEffectButtons[] = {
    {"optReverb", "Reverb"}, {"optDry", "Dry"}, {"optPanDelay", "Pan Delay"}};
static_assert(std::size(kEffectButtons) == optionCount(Setting::Effect));

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

// The driver games' names, as their game labels read them, then "Control Panel".
QString panelTitle() {
  // A string_view need not end in a null character, so the length is passed along. Trimming keeps
  // padding in a caption from showing up around the slashes.
  QStringList games;
  for (std::string_view caption : kDriverGameCaptions)
    games << QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())).trimmed();
  return games.join(u'/') + QStringLiteral(" Control Panel");
}

// The parent owns the new label. Fixed captions pass no name; labels whose text changes later get
// an object name.
QLabel* label(QWidget* parent, const char* text, QRect where, const char* name = nullptr) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setGeometry(where);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, QRect where) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(where);
  return b;
}

QRadioButton* option(QWidget* parent, const QString& name, const char* text, QRect where) {
  auto* r = new QRadioButton(QString::fromLatin1(text), parent);
  r->setObjectName(name);
  r->setGeometry(where);
  return r;
}

QGroupBox* frame(QWidget* parent, const char* name, const char* title, QRect where) {
  auto* g = new QGroupBox(QString::fromLatin1(title), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setGeometry(where);
  return g;
}

}  // namespace

// The logic receives this window as its view before the controls exist, so it must not call the
// view until buildControls has set the pointers. buildControls already asks the logic for its
// pause caption, and connectControls needs the finished controls.
FrmToP::FrmToP(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption)
    : QWidget(nullptr, Qt::Window), logic_(port, clock, *this, std::move(gameCaption)) {
  setObjectName(QStringLiteral("frmToP"));
  setWindowTitle(panelTitle());
  setWindowIcon(programIcon());
  setFixedSize(kWidth, kHeight);
  buildControls();
  connectControls();
}

FrmToP::~FrmToP() = default;

// Every control is a child of the window or of one of its frames, so Qt deletes it with the window
// and the member pointers own nothing. Positions are in pixels, relative to the parent.
void FrmToP::buildControls() {
  // The volume bar down the left side.
  label(this, "Volume", {6, 6, 44, 16});
  volumeBar_ = new QScrollBar(Qt::Vertical, this);
  volumeBar_->setObjectName(QStringLiteral("vsVOL"));
  volumeBar_->setGeometry(18, 24, 18, 148);
  volumeLabel_ = label(this, "0", {6, 176, 44, 16}, "lblVOL");
  volumeLabel_->setAlignment(Qt::AlignCenter);

  // Along the top: Reset, the equaliser's title and its nine bands.
  resetButton_ = button(this, "Command1", "Reset", {56, 4, 64, 22});
  label(this, "9 Band Graphic Equalizer", {130, 8, 160, 16});
  statusLabel_ = label(this, "", {292, 8, 148, 16}, "lblStatus");
  statusLabel_->setStyleSheet(QStringLiteral("color: #b00000"));
  fitFontToTexts(*statusLabel_, {QStringLiteral("No answer to command 29")});
  for (int b = 0; b < kBandCount; ++b) {
    auto* s = new QSlider(Qt::Vertical, this);
    s->setObjectName(QStringLiteral("SldGraficEqualizer%1").arg(b));
    // Bands stand 42 pixels apart and are 30 wide: band 0 starts at x 60, band 8 at 60 + 42 * 8 =
    // 396 and ends at 426, inside the 446-pixel window.
    s->setGeometry(60 + 42 * b, 28, 30, 84);
    bandSliders_[static_cast<std::size_t>(b)] = s;
  }
  label(this, " 30.................150...............550................2K..................9Khz",
        {56, 114, 386, 14});

  // Pause, the loop and pattern labels and the presets.
  pauseButton_ = button(this, "cmdPause", logic_.pauseCaption().c_str(), {56, 132, 72, 22});
  loopLabel_ = label(this, "Loop Count: 00", {134, 135, 92, 16}, "lblLoop");
  patternLabel_ = label(this, "Pattern #: 00", {230, 135, 86, 16}, "lblPattern");
  // The poll writes the port's byte in decimal: up to three digits.
  fitFontToTexts(*loopLabel_, {QStringLiteral("Loop Count: 255")});
  fitFontToTexts(*patternLabel_, {QStringLiteral("Pattern #: 255")});
  presetBox_ = new QComboBox(this);
  presetBox_->setObjectName(QStringLiteral("cboGEDSP"));
  presetBox_->setGeometry(320, 132, 120, 22);
  // This creates the line edit that connectControls later filters for Return; a combo box that is
  // not editable has none.
  presetBox_->setEditable(true);
  presetBox_->setInsertPolicy(QComboBox::NoInsert);
  for (const EqualizerPreset& p : kPresets)
    presetBox_->addItem(QString::fromLatin1(p.name.data(), p.name.size()));
  // Adding the first item to an empty combo box makes it current. Clearing the index and the text
  // keeps the box from naming a preset that nobody has picked.
  presetBox_->setCurrentIndex(-1);
  presetBox_->setEditText(QString());

  // Transport and the TACT indicators.
  fastForwardButton_ = button(this, "cmdFastForward", "Fast Forward", {56, 160, 86, 22});
  playButton_ = button(this, "cmdPlay", "Play", {146, 160, 46, 22});
  stopButton_ = button(this, "Stop", "Stop", {196, 160, 46, 22});
  // Radio buttons with the same parent exclude one another. The frame gives the indicators a group
  // of their own, apart from the output and effect options.
  auto* tactFrame = frame(this, "fraTACT", "TACT", {248, 154, 192, 36});
  for (int i = 0; i < 11; ++i) {
    auto* r = option(tactFrame, QStringLiteral("optTACT%1").arg(i), "", {6 + 16 * i, 16, 16, 16});
    // Disabled against clicks, yet selectTact can still check it from code.
    r->setEnabled(false);
    tactIndicators_[static_cast<std::size_t>(i)] = r;
  }

  // Along the bottom: output mode, DSP effect and the three horizontal sliders.
  auto* outputFrame = frame(this, "fraOutPut", "OutPut", {6, 198, 92, 92});
  for (std::size_t i = 0; i < outputOptions_.size(); ++i) {
    const int y = 18 + 24 * static_cast<int>(i);
    outputOptions_[i] =
        option(outputFrame, QStringLiteral("optOutput%1").arg(i), kOutputCaptions[i], {8, y, 80, 20});
  }
  auto* effectFrame = frame(this, "fraDSP", "DSP", {104, 198, 96, 92});
  for (std::size_t i = 0; i < effectOptions_.size(); ++i) {
    const auto [name, caption] = kEffectButtons[i];
    const int y = 18 + 24 * static_cast<int>(i);
    effectOptions_[i] = option(effectFrame, QString::fromLatin1(name), caption, {8, y, 84, 20});
  }
  struct SliderRow {
    const char* caption;
    const char* name;
    // Points at the member to fill, so the loop below can store each slider it creates.
    QSlider** slider;
  };
  const std::array<SliderRow, 3> rows{{{"Pan", "sldPan", &panSlider_},
                                       {"Trans", "sldTrans", &transSlider_},
                                       {"Pitch", "sldPitch", &pitchSlider_}}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int y = 202 + 30 * static_cast<int>(i);
    label(this, rows[i].caption, {208, y + 4, 40, 16});
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QString::fromLatin1(rows[i].name));
    s->setGeometry(250, y, 190, 26);
    *rows[i].slider = s;
  }

  // Maps a setting to its slider. Output and Effect get no entry here, and connectControls and
  // showSetting take a null entry to mean an option group.
  sliderOf_[index(Setting::Volume)] = volumeBar_;
  for (int b = 0; b < kBandCount; ++b)
    sliderOf_[index(bandSetting(b))] = bandSliders_[static_cast<std::size_t>(b)];
  sliderOf_[index(Setting::Pan)] = panSlider_;
  sliderOf_[index(Setting::Trans)] = transSlider_;
  sliderOf_[index(Setting::Pitch)] = pitchSlider_;
  for (const SliderLook& look : kSliderLooks) {
    QAbstractSlider* s = sliderOf_[index(look.setting)];
    const SettingRange& range = kSettings[index(look.setting)];
    // The range must come before the value, because setValue clamps to the range in force, which
    // is 0 to 99 on a new slider.
    s->setRange(range.minimum, range.maximum);
    s->setValue(range.initial);
    s->setSingleStep(1);
    s->setPageStep(kPageStep);
    // A QScrollBar is not a QSlider, so the cast gives null for the volume bar, which then gets
    // neither ticks nor inversion.
    if (auto* slider = qobject_cast<QSlider*>(s)) {
      slider->setTickPosition(QSlider::TicksBelow);
      slider->setTickInterval(look.tickInterval);
      // Vertical sliders keep their minimum at the top, like the scroll bar.
      if (look.orientation == Qt::Vertical) {
        // A vertical QSlider normally has its maximum at the top. The second call turns keys and
        // wheel round as well, so that Page Up still moves the handle upwards.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
      }
    }
  }
  outputOptions_[static_cast<std::size_t>(kSettings[index(Setting::Output)].initial)]->setChecked(true);
  effectOptions_[static_cast<std::size_t>(kSettings[index(Setting::Effect)].initial)]->setChecked(true);

  // The timer is only prepared here; setPollRunning starts and stops it.
  pollTimer_ = new QTimer(this);
  pollTimer_->setObjectName(QStringLiteral("Timer1"));
  pollTimer_->setInterval(kPollMilliseconds);
}

// Must run once, after buildControls. A second run would connect the handlers twice, and each
// change would reach the logic twice.
void FrmToP::connectControls() {
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (QAbstractSlider* s = sliderOf_[i]) {
      const auto setting = static_cast<Setting>(i);
      // valueChanged also fires when code moves the slider, so a value set through showSetting
      // comes back to the logic as setSetting. Setting an unchanged value emits nothing, which
      // ends the round trip.
      connect(s, &QAbstractSlider::valueChanged, this,
              [this, setting](int v) { guarded([&] { logic_.setSetting(setting, v); }); });
      if (isBand(setting)) {
        connect(s, &QAbstractSlider::valueChanged, this, [this] {
          // Moving a band by hand means the settings no longer match the named preset, so the name
          // is cleared. While a preset is being applied the sliders move on its behalf and the
          // name stays.
          if (!applyingPreset_) presetBox_->setEditText(QString());
        });
      }
    }
  }
  for (std::size_t i = 0; i < outputOptions_.size(); ++i) {
    // clicked reports the user's own clicks; unlike toggled, it stays silent when showSetting
    // checks a button from code.
    connect(outputOptions_[i], &QRadioButton::clicked, this,
            [this, i] { guarded([&] { logic_.clickOption(Setting::Output, static_cast<int>(i)); }); });
  }
  for (std::size_t i = 0; i < effectOptions_.size(); ++i) {
    connect(effectOptions_[i], &QRadioButton::clicked, this,
            [this, i] { guarded([&] { logic_.clickOption(Setting::Effect, static_cast<int>(i)); }); });
  }
  connect(playButton_, &QPushButton::clicked, this, [this] { guarded([&] { logic_.clickPlay(); }); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { guarded([&] { logic_.clickStop(); }); });
  connect(pauseButton_, &QPushButton::clicked, this, [this] { guarded([&] { logic_.clickPause(); }); });
  connect(resetButton_, &QPushButton::clicked, this, [this] { guarded([&] { logic_.clickReset(); }); });
  // Only a pick from the list applies a preset; Return in the edit field is swallowed, since
  // QComboBox would report a typed name that matches an item as picked.
  connect(presetBox_, &QComboBox::activated, this, [this](int i) {
    // guarded returns normally after a KanteloError, so the flag is also cleared when applying the
    // preset fails with one.
    applyingPreset_ = true;
    guarded([&] { logic_.pickPreset(presetBox_->itemText(i).toStdString()); });
    applyingPreset_ = false;
  });
  presetBox_->lineEdit()->installEventFilter(this);
  // Fast Forward answers press and release of any mouse button.
  fastForwardButton_->installEventFilter(this);
  connect(pollTimer_, &QTimer::timeout, this, [this] { guarded([&] { logic_.channel().pollTick(); }); });
}

bool FrmToP::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fastForwardButton_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      // Qt sends the second press of a quick double click as this event instead of a press.
      // Without this case that press would be missed while its release still arrived.
      case QEvent::MouseButtonDblClick:
        guarded([&] { logic_.pressFastForward(); });
        break;
      case QEvent::MouseButtonRelease:
        guarded([&] { logic_.releaseFastForward(); });
        break;
      default:
        break;
    }
  } else if (watched == presetBox_->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true stops the key before the line edit sees it. The mouse events above go on to
    // the button, which therefore still draws itself pressed.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Runs a handler and turns a KanteloError into a message box, as exceptions must not travel
// through Qt's event loop. The rest of the failed handler is skipped; other exception types are
// not caught here.
void FrmToP::guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const KanteloError& e) {
    QMessageBox::critical(this, QString::fromLatin1(kMessageTitle), QString::fromStdString(e.what()));
  }
}

bool FrmToP::panelVisible() const {
  return isVisible();
}
void FrmToP::setPatternText(const std::string& text) {
  patternLabel_->setText(qs(text));
}
void FrmToP::selectTact(int index) {
  // Checking one indicator unchecks the previous one, as they share a frame. An index outside the
  // array makes at() throw.
  tactIndicators_.at(static_cast<std::size_t>(index))->setChecked(true);
}
void FrmToP::setLoopText(const std::string& text) {
  loopLabel_->setText(qs(text));
}
void FrmToP::setVolumeText(const std::string& text) {
  volumeLabel_->setText(qs(text));
}
void FrmToP::setPauseCaption(const std::string& text) {
  pauseButton_->setText(qs(text));
}

// An empty text clears the message and its tooltip together; any other text gets the explanation
// with the time limit in whole milliseconds.
void FrmToP::setStatus(const std::string& text) {
  statusLabel_->setText(qs(text));
  const QString why =
      QStringLiteral(
          "The sound driver did not acknowledge within %1 ms; the rest of that sequence was not sent.")
          .arg(qRound(kAckBoundSeconds * 1000));
  statusLabel_->setToolTip(text.empty() ? QString() : why);
}

void FrmToP::setPollRunning(bool running) {
  if (running) {
    // Starting a timer that already runs begins its interval afresh.
    pollTimer_->start();
  } else {
    pollTimer_->stop();
  }
}

// Shows a value the logic has chosen. A slider clamps it to its range; for an option group it is
// the index of the button to check.
void FrmToP::showSetting(Setting setting, int value) {
  if (QAbstractSlider* s = sliderOf_[index(setting)]) {
    s->setValue(value);
    return;
  }
  const auto chosen = static_cast<std::size_t>(value);
  (setting == Setting::Output ? outputOptions_.at(chosen) : effectOptions_.at(chosen))->setChecked(true);
}

void FrmToP::placeBeside(const QWidget& window) {
  const QRect main = window.frameGeometry();
  const QScreen* screen = window.screen();
  // Without a screen the room reaches 2000 pixels past the window on every side, so the first
  // place, to the right, fits.
  const QRect room = screen ? screen->availableGeometry() : main.adjusted(-2000, -2000, 2000, 2000);
  // The frame adds the title bar and borders the window system draws around the panel.
  const QSize size = frameGeometry().size().expandedTo(this->size());
  constexpr int kGap = 8;
  // QRect's right() is the last pixel inside, hence the + 1. A window at x 100 and 600 wide has
  // right() 699, so the panel starts at 708 and pixels 700 to 707 stay free.
  const QPoint sides[] = {{main.right() + 1 + kGap, main.top()},
                          {main.left() - kGap - size.width(), main.top()},
                          {main.left(), main.bottom() + 1 + kGap},
                          {main.left(), main.top() - kGap - size.height()}};
  // The first side where the panel fits on the screen; on a screen too small for that, the side
  // that, pushed onto the screen, covers least of the window.
  QPoint best;
  // Negative means no side has been measured yet. The strict comparison below keeps the earlier
  // side on a tie.
  qint64 leastCovered = -1;
  for (const QPoint& side : sides) {
    QRect at(side, size);
    if (room.contains(at)) {
      best = side;
      break;
    }
    // The inner max keeps the upper bound from falling below the lower one when the panel is
    // larger than the room, which std::clamp does not allow; the panel then starts at the room's
    // left or top edge.
    at.moveLeft(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.moveTop(std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    // Take a 1024 by 768 room, an 800 by 600 window at its origin and a 446 by 297 panel. Pushed
    // in from the right it covers 222 * 297 = 65934 pixels, from below 446 * 129 = 57534, and from
    // the left or above 132462, so it goes to (0, 471).
    const QRect covered = at.intersected(main);
    const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
    if (leastCovered < 0 || area < leastCovered) {
      leastCovered = area;
      best = at.topLeft();
    }
  }
  move(best);
}

DriverPanel::DriverPanel(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameCaption,
                         const QWidget* beside)
    : port_(port), clock_(clock), gameCaption_(std::move(gameCaption)), beside_(beside) {}

DriverPanel::~DriverPanel() = default;

// Builds the window on first use, and again after closeDriverPanel, which is why gameCaption_ is
// copied and not moved. The reference is good until the panel is closed.
FrmToP& DriverPanel::panel() {
  if (!panel_) panel_ = std::make_unique<FrmToP>(port_, clock_, gameCaption_);
  return *panel_;
}

// Does not build a panel just to stop it: without one there is no poll. Form1 comes through here
// when it disables its buttons for a load.
void DriverPanel::stopDriverPoll() {
  if (panel_) panel_->logic().channel().stopPoll();
}

// Unlike stopDriverPoll, this builds the panel if there is none, and leaves it hidden.
void DriverPanel::checkStateType() {
  panel().logic().channel().checkStateType();
}

void DriverPanel::setDriverPanelVisible(bool visible) {
  if (visible) {
    FrmToP& p = panel();
    // Placed at the first showing only, so a panel the user has moved comes back where it was
    // left.
    if (!placed_ && beside_) p.placeBeside(*beside_);
    placed_ = true;
    p.show();
  } else if (panel_) {
    panel_->hide();
  }
}

// Destroys the window along with its timer and logic. A later showing starts from initial settings
// and is placed beside the main window again.
void DriverPanel::closeDriverPanel() {
  panel_.reset();
  placed_ = false;
}

}  // namespace kantelo
