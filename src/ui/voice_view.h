#pragma once
// The voice view's Qt face: the meters painted, the status line, the save buttons, the save and
// folder dialogs and the export's progress box. What it shows and does is VoicePresenter's.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "control/voice_presenter.h"
#include "ui/control_setters.h"

class QLabel;
class QProgressDialog;
class QTimer;

namespace kantelo {

class VoiceMeters;

class VoiceView : public QWidget, public ControlSetters<VoiceWindowView> {
  Q_OBJECT

 public:
  // Asks where to save: the chosen path, or empty when the user cancelled. Tests replace it.
  using SaveDialog = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
  // Asks for a folder: the chosen one, or empty when the user cancelled. Tests replace it.
  using FolderDialog = std::function<QString(QWidget* parent, const QString& caption)>;

  static constexpr const char* kNeedsVirtualApu = voices::kNeedsVirtualApu.data();

  // As VoicePresenter's.
  VoiceView(ApuInspector* inspector, VoicePresenter::SongSource song,
            std::function<EchoClear()> echoClear = {}, QWidget* parent = nullptr);
  ~VoiceView() override;

  void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
  void setFolderDialog(FolderDialog dialog) { folderDialog_ = std::move(dialog); }

  void refresh() { presenter_->refresh(); }
  std::uint8_t mutedVoices() const { return presenter_->mutedVoices(); }
  QString statusText() const;
  void voiceClicked(int voice, bool solo) { presenter_->voiceClicked(voice, solo); }
  bool saveWav(const QString& path) { return presenter_->saveWav(path.toStdString()); }
  bool saveState(const QString& path) { return presenter_->saveState(path.toStdString()); }

  // VoiceWindowView
  void showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) override;
  std::optional<std::string> chooseSaveFile(const voices::SaveKind& kind) override;
  std::optional<std::string> chooseFolder(std::string_view caption) override;
  void startProgress(const std::string& text, int total) override;
  bool progressed(int value) override;
  void endProgress() override;

 private:
  SaveDialog saveDialog_;
  FolderDialog folderDialog_;
  VoiceMeters* meters_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* timer_ = nullptr;
  std::unique_ptr<QProgressDialog> progress_;
  std::unique_ptr<VoicePresenter> presenter_;  // last: it shows the first readings as it is made
};

// The eight voices' meters and the volumes, painted; reports clicks on a voice's row.
class VoiceMeters : public QWidget {
  Q_OBJECT

 public:
  explicit VoiceMeters(QWidget* parent = nullptr);
  void setReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted);
  const std::optional<VoiceReadings>& readings() const { return readings_; }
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
