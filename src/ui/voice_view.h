#pragma once
// The voice view: a window beside the main one that shows, at the screen's rate, what the virtual
// APU's eight voices do (envelope, output, key-on and end flags) and the main and echo volumes.
// A click on a voice mutes it, a shift-click solos it: only in what is heard, the chip's state
// untouched. It also saves the current song as a WAV and the running APU's state as an SPC file,
// each when asked through a file dialog. Without a virtual APU (hardware's port library) it says
// so and shows nothing.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "control/main_commands.h"
#include "control/voice_readout.h"
#include "port/apu_inspector.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kantelo {

class VoiceMeters;

class VoiceView : public QWidget {
  Q_OBJECT

 public:
  // Asks where to save: the chosen path, or empty when the user cancelled. Tests replace it.
  using SaveDialog = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
  using SongSource = std::function<std::optional<MainCommands::Song>()>;

  static constexpr int kRefreshMs = 16;  // about the screen's rate
  static constexpr const char* kNeedsVirtualApu = "Voice view needs the virtual APU";

  // inspector: the port library's look inside, or null; song: the song last loaded, for the WAV.
  // echoClear: the echo-region choice a WAV is rendered with, asked at each export.
  VoiceView(ApuInspector* inspector, SongSource song, std::function<int()> echoClear = {},
            QWidget* parent = nullptr);
  ~VoiceView() override;

  void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }

  // One refresh, as the timer makes it.
  void refresh();
  std::uint8_t mutedVoices() const { return muted_; }
  void voiceClicked(int voice, bool solo);
  QString statusText() const;

  // The two exports once the path is known; true when the file was written. A cancelled or failed
  // WAV leaves no file.
  bool saveWav(const QString& path);
  bool saveState(const QString& path);

 private:
  void saveWavClicked();
  void saveStateClicked();
  void setStatus(const QString& text);

  ApuInspector* inspector_;
  SongSource song_;
  std::function<int()> echoClear_;
  std::uint8_t muted_ = 0;
  SaveDialog saveDialog_;
  VoiceMeters* meters_ = nullptr;     // voiceMeters
  QLabel* status_ = nullptr;          // voiceStatus
  QPushButton* saveWav_ = nullptr;    // saveWav
  QPushButton* saveState_ = nullptr;  // saveState
  QTimer* timer_ = nullptr;           // voiceTimer
};

// The eight voices' meters and the volumes, painted; reports clicks on a voice's row.
class VoiceMeters : public QWidget {
  Q_OBJECT

 public:
  explicit VoiceMeters(QWidget* parent = nullptr);
  void setReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted);
  const std::optional<VoiceReadings>& readings() const { return readings_; }
  QSize sizeHint() const override;
  // The row of voice v, for clicks.
  QRect voiceRow(int v) const;

 signals:
  void voiceClicked(int voice, bool solo);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::optional<VoiceReadings> readings_;
  std::uint8_t muted_ = 0;
};

}  // namespace kantelo
