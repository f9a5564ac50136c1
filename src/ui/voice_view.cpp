/*
 * Shows a presenter's voice readings as painted meters and gives it the dialogs and the progress
 * box it asks for. A timer calls the presenter's refresh; readings come back through showReadings
 * into VoiceMeters, which stores them and repaints, and a click on a row returns as voiceClicked.
 * An export must call startProgress first, then progressed, then endProgress, since the last two
 * use the box the first one makes.
 */
#include "ui/voice_view.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "ui/control_factory.h"
#include "ui/file_filter.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

using namespace voices;

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

VoiceView::VoiceView(ApuInspector* inspector, VoicePresenter::SongSource song,
                     std::function<EchoClear()> echoClear, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ControlSetters(static_cast<QWidget&>(*this)),
      saveDialog_([](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
      }),
      folderDialog_([](QWidget* parent, const QString& caption) {
        return QFileDialog::getExistingDirectory(parent, caption);
      }) {
  setObjectName(qs(voices::kWindow));
  setWindowTitle(qs(voices::kTitle));
  setWindowIcon(programIcon());
  setFixedSize(kVoiceViewWidth, kVoiceViewHeight);
  meters_ = new VoiceMeters(this);
  meters_->setObjectName(qs(voices::kMeters));
  const LayoutRect& m = kMetersPlace;
  meters_->setGeometry(m.x, m.y, m.width, m.height);
  buildControls(*this, kVoiceViewLayout);
  buildControls(*this, {&kSaveStemsButton, 1});
  status_ = findChild<QLabel*>(qs(voices::kStatus));

  // The widgets come first because the presenter shows readings while it is being constructed,
  // which needs meters_. presenter_ is still null during those calls, so a view method reached
  // then must not use it.
  presenter_ = std::make_unique<VoicePresenter>(inspector, *this, std::move(song), std::move(echoClear));
  VoicePresenter& p = *presenter_;
  connect(meters_, &VoiceMeters::voiceClicked, this,
          [&p](int voice, bool solo) { p.voiceClicked(voice, solo); });
  for (const std::string_view name : {voices::kSaveWav, voices::kSaveState, voices::kSaveStems})
    connect(static_cast<QPushButton*>(widget(name)), &QPushButton::clicked, this,
            [&p, name] { p.clicked(name); });
  timer_ = new QTimer(this);
  timer_->setObjectName(qs(voices::kTimer));
  timer_->setInterval(voices::kRefreshMs);
  connect(timer_, &QTimer::timeout, this, [&p] { p.refresh(); });
  timer_->start();
}

// Defined here, where QProgressDialog is a complete type, as its unique_ptr needs for deletion.
// presenter_ is declared last and so goes first, while the widgets it refers to still exist.
VoiceView::~VoiceView() = default;

QString VoiceView::statusText() const {
  return status_->text();
}

void VoiceView::showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  meters_->setReadings(readings, muted);
}

std::optional<std::string> VoiceView::chooseSaveFile(const voices::SaveKind& kind) {
  const QString path = saveDialog_(this, qs(kind.caption), fileFilter(saveTypes(kind)));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> VoiceView::chooseFolder(std::string_view caption) {
  const QString folder = folderDialog_ ? folderDialog_(this, qs(caption)) : QString();
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void VoiceView::startProgress(const std::string& text, int total) {
  progress_ = std::make_unique<QProgressDialog>(QString::fromStdString(text), "Cancel", 0, total, this);
  progress_->setObjectName(qs(voices::kProgress));
  // Window modality keeps the user from pressing this view's buttons while progressed() processes
  // events, so a click cannot start a second export inside the first.
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(0);
}

bool VoiceView::progressed(int value) {
  progress_->setValue(value);
  // Lets a waiting click on Cancel arrive before the flag is read. The refresh timer can fire in
  // here too, so the presenter's refresh may run in the middle of an export.
  QCoreApplication::processEvents();
  return !progress_->wasCanceled();
}

void VoiceView::endProgress() {
  if (!progress_->wasCanceled()) progress_->setValue(progress_->maximum());
  progress_.reset();
}

VoiceMeters::VoiceMeters(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
}

QRect VoiceMeters::voiceRow(int v) const {
  return {0, kHeaderHeight + v * kRowHeight, width(), kRowHeight};
}

void VoiceMeters::setReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  readings_ = readings;
  muted_ = muted;
  // Only queues a paint, so several readings set before the event loop runs are drawn once, with
  // the latest values.
  update();
}

void VoiceMeters::mousePressEvent(QMouseEvent* event) {
  const auto voice = voiceAt(static_cast<int>(event->position().y()));
  if (event->button() != Qt::LeftButton || !voice) return;
  emit voiceClicked(*voice, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void VoiceMeters::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  const QColor dim = palette().color(QPalette::Disabled, QPalette::Text);
  const auto colour = [&](Paint paint) -> QColor {
    switch (paint) {
      case Paint::Background:
        return palette().color(QPalette::Base);
      case Paint::Text:
        return text;
      case Paint::Dim:
        return dim;
      case Paint::MutedRow:
        return palette().color(QPalette::AlternateBase);
      default: {
        const Rgb c = colourOf(paint);
        return {c.red, c.green, c.blue};
      }
    }
  };
  // Painted in the order given, so a later shape covers an earlier one.
  for (const MeterShape& shape : meterShapes(readings_, muted_)) {
    const QRect box(shape.box.x, shape.box.y, shape.box.width, shape.box.height);
    switch (shape.kind) {
      case MeterShape::Kind::Fill:
        p.fillRect(box, colour(shape.paint));
        break;
      case MeterShape::Kind::Frame:
        p.setPen(colour(shape.paint));
        // With a one-pixel pen drawRect covers one pixel more than the rectangle each way: a box
        // 10 wide would paint 11 columns, so it is shrunk to 9 to fill exactly 10.
        p.drawRect(box.adjusted(0, 0, -1, -1));
        break;
      case MeterShape::Kind::Lamp:
        p.setPen(dim);
        p.setBrush(shape.lit ? QBrush(colour(shape.paint)) : QBrush(Qt::NoBrush));
        p.drawEllipse(box);
        // The brush stays set on the painter, and without this a Frame drawn after a lit lamp
        // would be filled with the lamp's colour.
        p.setBrush(Qt::NoBrush);
        break;
      case MeterShape::Kind::Text:
        p.setPen(colour(shape.paint));
        p.drawText(box, Qt::AlignVCenter | (shape.centred ? Qt::AlignHCenter : Qt::AlignLeft),
                   QString::fromStdString(shape.text));
        break;
    }
  }
}

}  // namespace kantelo
