#include "ui/voice_view.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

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
      saveDialog_([](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
      }),
      folderDialog_([](QWidget* parent, const QString& caption) {
        return QFileDialog::getExistingDirectory(parent, caption);
      }) {
  setObjectName(qs(voices::kWindow));
  setWindowTitle(qs(voices::kTitle));
  setWindowIcon(programIcon());
  meters_ = new VoiceMeters(this);
  meters_->setObjectName(qs(voices::kMeters));
  status_ = new QLabel(this);
  status_->setObjectName(qs(voices::kStatus));
  auto* saveWav = new QPushButton(qs(layoutText(kVoiceViewLayout, voices::kSaveWav)), this);
  saveWav->setObjectName(qs(voices::kSaveWav));
  auto* saveState = new QPushButton(qs(layoutText(kVoiceViewLayout, voices::kSaveState)), this);
  saveState->setObjectName(qs(voices::kSaveState));
  auto* saveStems = new QPushButton(qs(kSaveStemsButton.text), this);
  saveStems->setObjectName(qs(voices::kSaveStems));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveWav);
  buttons->addWidget(saveState);
  buttons->addWidget(saveStems);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(meters_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  presenter_ = std::make_unique<VoicePresenter>(inspector, *this, std::move(song), std::move(echoClear));
  VoicePresenter& p = *presenter_;
  connect(meters_, &VoiceMeters::voiceClicked, this,
          [&p](int voice, bool solo) { p.voiceClicked(voice, solo); });
  connect(saveWav, &QPushButton::clicked, this, [&p] { p.saveWavClicked(); });
  connect(saveState, &QPushButton::clicked, this, [&p] { p.saveStateClicked(); });
  connect(saveStems, &QPushButton::clicked, this, [&p] { p.saveStemsClicked(); });
  timer_ = new QTimer(this);
  timer_->setObjectName(qs(voices::kTimer));
  timer_->setInterval(voices::kRefreshMs);
  connect(timer_, &QTimer::timeout, this, [&p] { p.refresh(); });
  timer_->start();
}

VoiceView::~VoiceView() = default;

QString VoiceView::statusText() const {
  return status_->text();
}

void VoiceView::showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  meters_->setReadings(readings, muted);
}

void VoiceView::setStatus(const std::string& text) {
  status_->setText(QString::fromStdString(text));
}

std::optional<std::string> VoiceView::chooseSaveFile(const voices::SaveKind& kind) {
  QString filter = QString("%1 (*.%2)").arg(qs(kind.description), qs(kind.extension));
  if (!kind.otherExtension.empty())
    filter += QString(";;%1 (*.%2)").arg(qs(kind.otherDescription), qs(kind.otherExtension));
  const QString path = saveDialog_(this, qs(kind.caption), filter);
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
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(0);
}

bool VoiceView::progressed(int value) {
  progress_->setValue(value);
  QCoreApplication::processEvents();
  return !progress_->wasCanceled();
}

void VoiceView::endProgress() {
  if (!progress_->wasCanceled()) progress_->setValue(progress_->maximum());
  progress_.reset();
}

VoiceMeters::VoiceMeters(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setToolTip(qs(voices::kMetersTip));
}

QSize VoiceMeters::sizeHint() const {
  return {kMetersWidth, kMetersHeight};
}

QRect VoiceMeters::voiceRow(int v) const {
  return {0, kHeaderHeight + v * kRowHeight, width(), kRowHeight};
}

void VoiceMeters::setReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  readings_ = readings;
  muted_ = muted;
  update();
}

void VoiceMeters::mousePressEvent(QMouseEvent* event) {
  const auto voice = voiceAt(static_cast<int>(event->position().y()));
  if (event->button() != Qt::LeftButton || !voice) return;
  emit voiceClicked(*voice, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void VoiceMeters::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  const QColor dim = palette().color(QPalette::Disabled, QPalette::Text);
  const int envX = kEnvelopeX, outX = kOutputX, lampX = kLampX;
  p.setPen(text);
  const auto header = [&](int x, int w, std::string_view caption) {
    p.drawText(QRect(x, 0, w, kHeaderHeight), Qt::AlignCenter, qs(caption));
  };
  header(envX, kBarWidth, kColumns[0]);
  header(outX, kBarWidth, kColumns[1]);
  header(lampX, kLampWidth, kColumns[2]);
  header(lampX + kLampWidth, kLampWidth, kColumns[3]);

  // A bar from the left for a level, or from the middle for a signed value.
  const auto bar = [&](QRect box, double fraction, bool fromMiddle, const QColor& colour) {
    p.setPen(dim);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    const QRect inner = box.adjusted(2, 2, -2, -2);
    fraction = std::clamp(fraction, -1.0, 1.0);
    QRect filled;
    if (fromMiddle) {
      const int half = inner.width() / 2, mid = inner.left() + half;
      const int w = static_cast<int>(std::abs(fraction) * half);
      filled = fraction >= 0 ? QRect(mid, inner.top(), w, inner.height())
                             : QRect(mid - w, inner.top(), w, inner.height());
    } else {
      filled = QRect(inner.left(), inner.top(), static_cast<int>(fraction * inner.width()), inner.height());
    }
    p.fillRect(filled, colour);
  };
  const auto lamp = [&](int x, int y, bool on, const QColor& colour) {
    const QRect box(x + kLampWidth / 2 - 6, y + kRowHeight / 2 - 6, 12, 12);
    p.setPen(dim);
    p.setBrush(on ? colour : Qt::transparent);
    p.drawEllipse(box);
    p.setBrush(Qt::NoBrush);
  };

  const auto colour = [](Rgb c) { return QColor(c.red, c.green, c.blue); };
  const QColor envColour = colour(kEnvelopeColour), outColour = colour(kOutputColour),
               konColour = colour(kKeyOnColour), endColour = colour(kEndColour);
  for (int v = 0; v < 8; ++v) {
    const QRect row = voiceRow(v);
    const bool isMuted = (muted_ >> v & 1) != 0;
    if (isMuted) p.fillRect(row, palette().alternateBase());
    p.setPen(isMuted ? dim : text);
    p.drawText(QRect(4, row.top(), kNameWidth - 4, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromStdString(voiceName(v, isMuted)));
    const VoiceReading reading = readings_ ? readings_->voices[static_cast<std::size_t>(v)] : VoiceReading{};
    const QRect barRow(0, row.top() + 3, kBarWidth, kRowHeight - 6);
    bar(barRow.translated(envX, 0), reading.envelope / 127.0, false, isMuted ? dim : envColour);
    bar(barRow.translated(outX, 0), reading.output / 128.0, true, isMuted ? dim : outColour);
    lamp(lampX, row.top(), reading.keyOn, konColour);
    lamp(lampX + kLampWidth, row.top(), reading.ended, endColour);
  }
  const VoiceReadings none;
  const VoiceReadings& r = readings_ ? *readings_ : none;
  const struct {
    int left, right;
  } volumes[kVolumeNames.size()] = {{r.mainLeft, r.mainRight}, {r.echoLeft, r.echoRight}};
  for (std::size_t i = 0; i < kVolumeNames.size(); ++i) {
    const int y = kVolumesY + static_cast<int>(i) * kRowHeight;
    p.setPen(text);
    p.drawText(QRect(4, y, kNameWidth - 4, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
               qs(kVolumeNames[i]));
    const QRect barRow(0, y + 3, kBarWidth, kRowHeight - 6);
    bar(barRow.translated(envX, 0), volumes[i].left / 128.0, true, envColour);
    bar(barRow.translated(outX, 0), volumes[i].right / 128.0, true, envColour);
    p.setPen(text);
    p.drawText(QRect(lampX, y, 2 * kLampWidth, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromStdString(volumeText(volumes[i].left, volumes[i].right)));
  }
}

}  // namespace kantelo
