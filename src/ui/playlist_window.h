#pragma once
// The playlist window as a Qt view of PlaylistPresenter: its controls are built from the layout
// table and follow the window's size, what they show is set by the presenter, and their events
// (the buttons, Enter or a double click on a row, the timer) go to it.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "control/playlist_presenter.h"
#include "ui/control_setters.h"

class QSlider;
class QTimer;
class QTreeWidget;

namespace kantelo {

class PlaylistWindow : public QWidget, public ControlSetters<PlaylistWindowView> {
  Q_OBJECT

 public:
  using LoadEntry = PlaylistPresenter::LoadEntry;

  PlaylistWindow(Clock& clock, LoadEntry load, std::function<void()> openVoices, PlaylistHooks hooks = {},
                 QWidget* parent = nullptr);
  ~PlaylistWindow() override;

  PlaylistPresenter& presenter() { return *presenter_; }
  // Lists a folder, an archive or an SPC file in place of the list shown.
  void open(const std::filesystem::path& path) { presenter_->open(path); }
  void play(int row);
  void next() { presenter_->nextClicked(); }
  void previous() { presenter_->previousClicked(); }
  void tick() { presenter_->tick(); }

  const player::Playlist& playlist() const { return presenter_->playlist(); }
  const player::PlaylistPlayer& player() const { return presenter_->player(); }
  QString statusText() const { return QString::fromStdString(presenter_->statusText()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::optional<std::size_t> currentRow() const;

  // PlaylistWindowView, for the presenter only
  void setRows(const std::vector<PlaylistRowTexts>& rows) override;
  void setPlayingRow(std::optional<std::size_t> row) override;
  void setColumnWidths(const std::array<int, playlist_window::kColumns>& widths) override;
  void setCell(std::size_t row, std::size_t column, const std::string& text) override;
  int boldCellWidth(const std::string& text) const override;
  double scale() const override;
  std::optional<std::filesystem::path> choosePath(bool folder) override;

  QTreeWidget* songs_ = nullptr;
  QSlider* position_ = nullptr;
  QTimer* timer_ = nullptr;  // playlistTimer
  std::unique_ptr<PlaylistPresenter> presenter_;
};

}  // namespace kantelo
