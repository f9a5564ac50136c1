#pragma once
// The playlist window: the songs of a folder, an SPC file or an archive with their track, game,
// song, artist and length; Enter or a double click loads one through the main window's load (so it
// plays on hardware as on the virtual APU), Previous and Next move along, and when a song's time
// (length + fade) is up the next one is loaded. What could not be listed is said in the status
// line; the rest of the list works. Opens the voice view.

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "player/playlist.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace kantelo {

// Whether a dropped path opens as a playlist (a folder or an archive) rather than loading as a song.
bool opensAsPlaylist(const std::filesystem::path& path);

class PlaylistWindow : public QWidget {
  Q_OBJECT

 public:
  // Loads a song through the one load operation, to be heard for lengthSeconds and faded out over
  // fadeSeconds.
  using LoadEntry =
      std::function<void(const player::PlaylistEntry&, double lengthSeconds, double fadeSeconds)>;
  // Asks for a folder or a file to open: the path, or empty when cancelled. Tests replace it.
  using OpenDialog = std::function<QString(QWidget* parent, bool folder)>;

  static constexpr int kTickMs = 100;  // how often the time is checked and shown

  PlaylistWindow(Clock& clock, LoadEntry load, std::function<void()> openVoices, QWidget* parent = nullptr);
  ~PlaylistWindow() override;

  void setOpenDialog(OpenDialog dialog) { openDialog_ = std::move(dialog); }

  // Lists a folder, an archive or an SPC file in place of the list shown.
  void open(const std::filesystem::path& path);
  void play(int row);
  void next();
  void previous();
  // One tick of the timer: moves on when the song's time is up, and shows the time.
  void tick();

  const player::Playlist& playlist() const { return list_; }
  const player::PlaylistPlayer& player() const { return *player_; }
  QString statusText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openClicked(bool folder);
  void showList(const std::string& source);
  void showCurrent();
  void loadEntry(std::size_t i);

  Clock& clock_;
  LoadEntry load_;
  OpenDialog openDialog_;
  player::Playlist list_;
  std::unique_ptr<player::PlaylistPlayer> player_;
  bool loading_ = false;  // inside a load, whose yields run the timer

  QTreeWidget* songs_ = nullptr;     // playlistSongs
  QLabel* time_ = nullptr;           // playlistTime
  QLabel* status_ = nullptr;         // playlistStatus
  QPushButton* previous_ = nullptr;  // playlistPrevious
  QPushButton* next_ = nullptr;      // playlistNext
  QTimer* timer_ = nullptr;          // playlistTimer
};

}  // namespace kantelo
