#include "ui/voice_view.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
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

#include "base/error.h"
#include "base/text_format.h"
#include "player/wav_export.h"
#include "player/whole_file.h"
#include "spc/song_length.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

// The meters' grid, at 96 dpi.
constexpr int kRowHeight = 22;
constexpr int kHeaderHeight = 20;
constexpr int kNameWidth = 64;
constexpr int kBarWidth = 150;
constexpr int kLampWidth = 40;
constexpr int kGap = 8;
constexpr int kVolumeRows = 2;

QString songName(const MainCommands::Song& song) {
  return QFileInfo(QString::fromStdString(song.path)).completeBaseName();
}

}  // namespace

VoiceView::VoiceView(ApuInspector* inspector, SongSource song, std::function<int()> echoClear,
                     QWidget* parent)
    : QWidget(parent, Qt::Window),
      inspector_(inspector),
      song_(std::move(song)),
      echoClear_(echoClear),
      saveDialog_([](QWidget* parent, const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
      }) {
  setObjectName("voiceView");
  setWindowTitle("Voices");
  setWindowIcon(programIcon());
  meters_ = new VoiceMeters(this);
  meters_->setObjectName("voiceMeters");
  status_ = new QLabel(this);
  status_->setObjectName("voiceStatus");
  saveWav_ = new QPushButton("Save as WAV...", this);
  saveWav_->setObjectName("saveWav");
  saveState_ = new QPushButton("Save state as SPC...", this);
  saveState_->setObjectName("saveState");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(saveWav_);
  buttons->addWidget(saveState_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(meters_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(meters_, &VoiceMeters::voiceClicked, this, &VoiceView::voiceClicked);
  connect(saveWav_, &QPushButton::clicked, this, &VoiceView::saveWavClicked);
  connect(saveState_, &QPushButton::clicked, this, &VoiceView::saveStateClicked);
  timer_ = new QTimer(this);
  timer_->setObjectName("voiceTimer");
  timer_->setInterval(kRefreshMs);
  connect(timer_, &QTimer::timeout, this, &VoiceView::refresh);
  timer_->start();
  refresh();
}

VoiceView::~VoiceView() = default;

void VoiceView::refresh() {
  std::optional<VoiceReadings> readings;
  if (inspector_) {
    if (const auto registers = inspector_->dspRegisters()) readings = readVoices(*registers);
  }
  meters_->setReadings(readings, muted_);
  // The status line keeps an export's message until the view can show voices again.
  if (!readings && status_->text().isEmpty()) setStatus(kNeedsVirtualApu);
  if (readings && status_->text() == kNeedsVirtualApu) setStatus({});
}

void VoiceView::voiceClicked(int voice, bool solo) {
  const std::uint8_t muted = clickVoice(muted_, voice, solo);
  if (!inspector_ || !inspector_->setVoiceMute(muted)) {
    setStatus(kNeedsVirtualApu);
    return;
  }
  muted_ = muted;
  refresh();
}

QString VoiceView::statusText() const {
  return status_->text();
}

void VoiceView::setStatus(const QString& text) {
  status_->setText(text);
}

void VoiceView::saveWavClicked() {
  // Nothing to ask a file name for before a song has been loaded.
  if (!(song_ ? song_() : std::nullopt)) {
    setStatus("No song loaded yet");
    return;
  }
  QString path = saveDialog_(this, "Save as WAV", "WAV Files (*.wav)");
  if (path.isEmpty()) return;
  // A name typed without an extension gets the one the filter shows.
  if (QFileInfo(path).suffix().isEmpty()) path += ".wav";
  saveWav(path);
}

void VoiceView::saveStateClicked() {
  const QString path = saveDialog_(this, "Save state as SPC", "SPC Files (*.spc)");
  if (!path.isEmpty()) saveState(path);
}

bool VoiceView::saveWav(const QString& path) {
  const auto song = song_ ? song_() : std::nullopt;
  if (!song) {
    setStatus("No song loaded yet");
    return false;
  }
  try {
    const std::vector<std::uint8_t> bytes = song->bytes ? *song->bytes : player::readSongBytes(song->path);
    player::WavExport job(bytes, player::exportTimes(ReadSongLength(bytes)), path.toStdString(),
                          echoClear_ ? echoClear_() : kEchoClearNo);
    const int total = static_cast<int>(std::min<std::size_t>(job.frames(), 0x7FFFFFFF));
    QProgressDialog progress(QString("Saving %1 as WAV").arg(songName(*song)), "Cancel", 0, total, this);
    progress.setObjectName("exportProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    while (job.step()) {
      progress.setValue(static_cast<int>(job.written()));
      QCoreApplication::processEvents();
      if (progress.wasCanceled()) {
        setStatus("WAV not saved: cancelled");
        return false;  // the job takes its partial file with it
      }
    }
    progress.setValue(total);
    setStatus(QString("Saved %1").arg(QFileInfo(path).fileName()));
    return true;
  } catch (const KanteloError& e) {
    setStatus(QString("WAV not saved: %1").arg(QString::fromStdString(e.description())));
    return false;
  }
}

bool VoiceView::saveState(const QString& path) {
  const auto snapshot = inspector_ ? inspector_->stateSnapshot() : std::nullopt;
  if (!snapshot) {
    setStatus("Save state needs the virtual APU");
    return false;
  }
  try {
    player::writeWholeFile(pathFromText(path.toStdString()), *snapshot);
  } catch (const KanteloError& e) {
    setStatus(QString("State not saved: %1").arg(QString::fromStdString(e.description())));
    return false;
  }
  setStatus(QString("Saved %1").arg(QFileInfo(path).fileName()));
  return true;
}

VoiceMeters::VoiceMeters(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setToolTip("Click a voice to mute it, shift-click to hear it alone");
}

QSize VoiceMeters::sizeHint() const {
  return {kNameWidth + 2 * (kBarWidth + kGap) + 2 * kLampWidth + kGap,
          kHeaderHeight + (8 + kVolumeRows) * kRowHeight + kGap};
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
  const int y = static_cast<int>(event->position().y()) - kHeaderHeight;
  if (event->button() != Qt::LeftButton || y < 0 || y >= 8 * kRowHeight) return;
  emit voiceClicked(y / kRowHeight, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void VoiceMeters::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  const QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  const QColor dim = palette().color(QPalette::Disabled, QPalette::Text);
  const int envX = kNameWidth, outX = envX + kBarWidth + kGap, lampX = outX + kBarWidth + kGap;
  p.setPen(text);
  const auto header = [&](int x, int w, const char* caption) {
    p.drawText(QRect(x, 0, w, kHeaderHeight), Qt::AlignCenter, caption);
  };
  header(envX, kBarWidth, "Envelope");
  header(outX, kBarWidth, "Output");
  header(lampX, kLampWidth, "KON");
  header(lampX + kLampWidth, kLampWidth, "END");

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

  const QColor envColour(60, 160, 90), outColour(70, 120, 200), konColour(230, 150, 30),
      endColour(200, 60, 60);
  for (int v = 0; v < 8; ++v) {
    const QRect row = voiceRow(v);
    const bool isMuted = (muted_ >> v & 1) != 0;
    if (isMuted) p.fillRect(row, palette().alternateBase());
    p.setPen(isMuted ? dim : text);
    p.drawText(QRect(4, row.top(), kNameWidth - 4, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
               isMuted ? QString("%1 muted").arg(v + 1) : QString("Voice %1").arg(v + 1));
    const VoiceReading reading = readings_ ? readings_->voices[static_cast<std::size_t>(v)] : VoiceReading{};
    const QRect barRow(0, row.top() + 3, kBarWidth, kRowHeight - 6);
    bar(barRow.translated(envX, 0), reading.envelope / 127.0, false, isMuted ? dim : envColour);
    bar(barRow.translated(outX, 0), reading.output / 128.0, true, isMuted ? dim : outColour);
    lamp(lampX, row.top(), reading.keyOn, konColour);
    lamp(lampX + kLampWidth, row.top(), reading.ended, endColour);
  }
  const VoiceReadings none;
  const VoiceReadings& r = readings_ ? *readings_ : none;
  const int volumesTop = kHeaderHeight + 8 * kRowHeight + kGap;
  const struct {
    const char* name;
    int left, right;
  } volumes[kVolumeRows] = {{"Main L/R", r.mainLeft, r.mainRight}, {"Echo L/R", r.echoLeft, r.echoRight}};
  for (int i = 0; i < kVolumeRows; ++i) {
    const int y = volumesTop + i * kRowHeight;
    p.setPen(text);
    p.drawText(QRect(4, y, kNameWidth - 4, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft, volumes[i].name);
    const QRect barRow(0, y + 3, kBarWidth, kRowHeight - 6);
    bar(barRow.translated(envX, 0), volumes[i].left / 128.0, true, envColour);
    bar(barRow.translated(outX, 0), volumes[i].right / 128.0, true, envColour);
    p.setPen(text);
    p.drawText(QRect(lampX, y, 2 * kLampWidth, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QString("%1 / %2").arg(volumes[i].left).arg(volumes[i].right));
  }
}

}  // namespace kantelo
