#pragma once
// The playlist window apart from any toolkit: the songs of a folder, an SPC file or an archive with
// their track, game, song, artist and length; Enter or a double click loads one through the main
// window's load (so it plays on hardware as on the virtual APU), Previous and Next move along, and
// when a song's time (length + fade) is up on the clock the next one is loaded. What could not be
// listed is said in the status line; the rest of the list works. The toolkit's window is a
// PlaylistWindowView that shows what it is told and forwards its events.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "control/control_view.h"
#include "control/playlist_lengths.h"
#include "control/playlist_seek.h"
#include "player/playlist.h"
#include "spc/echo_clear.h"

namespace kantelo {

// The controls the presenter reaches, by the object names the window gives them.
namespace playlist_window {
inline constexpr std::string_view kSongs = "playlistSongs";
inline constexpr std::string_view kTime = "playlistTime";
inline constexpr std::string_view kStatus = "playlistStatus";
inline constexpr std::string_view kPrevious = "playlistPrevious";
inline constexpr std::string_view kNext = "playlistNext";
inline constexpr std::string_view kOpenFolder = "playlistOpenFolder";
inline constexpr std::string_view kOpenFile = "playlistOpenFile";
inline constexpr std::string_view kVoices = "playlistVoices";
inline constexpr std::string_view kPosition = "playlistPosition";
inline constexpr std::string_view kLoops = "playlistLoops";
inline constexpr std::string_view kSaveTags = "playlistSaveTags";
// The chosen song's tags, in the order of their edit boxes.
enum TagBox : std::size_t { kTitleBox, kGameBox, kArtistBox, kLengthBox, kTagBoxes };
inline constexpr std::array<std::string_view, kTagBoxes> kTagBoxNames = {"playlistTitle", "playlistGame",
                                                                         "playlistArtist", "playlistLength"};
// Why the tags can or cannot be saved, on the boxes and Save tags.
inline constexpr std::string_view kSaveTagsTip =
    "Writes the title, game, artist and length (m:ss or seconds) into the song's file; every other "
    "byte stays as it was";
inline constexpr std::string_view kNoSongTip = "Choose a song in the list to edit its tags";
inline constexpr std::string_view kInArchiveTip =
    "This song is inside an archive: its tags cannot be written back into an archive";
// The longest length the tags can hold, in seconds.
inline constexpr std::uint32_t kMostTagSeconds = 999;

// The loops an untagged song can be set to play, from one up.
inline constexpr int kMostLoops = 9;
// Untagged songs searched for their lengths ahead of the one about to play.
inline constexpr std::size_t kSearchAhead = 4;
// The time readout while the position is dragged, and while a seek is being made and loaded.
inline constexpr std::string_view kSeekTo = "Seek to ";
inline constexpr std::string_view kSeeking = "Seeking to ";
// The loops choice's tooltip: tagged songs keep their tagged time.
inline constexpr std::string_view kLoopsTip =
    "How often a song without a tagged length plays its loop (found by running it) before the fade";
// The position's tooltip: how a seek plays, through the same load as a song.
inline constexpr std::string_view kPositionTip =
    "Drag to seek. The song's state at that point is worked out exactly and loaded as a song is, so "
    "it plays the same on the hardware. An SPC file does not hold where each voice is in its "
    "sample: notes already sounding there start again or stay silent until their voice's next note.";

// The list's columns, in the order the layout's text names them.
enum Column : std::size_t { kTrack, kGame, kSong, kArtist, kLength, kColumns };
// The columns of numbers, aligned right (where the list can align its first column so).
inline constexpr std::array<Column, 2> kRightAligned = {kTrack, kLength};
// The widest a column other than the song's is made (a user can still widen it): as wide as this
// many letters of the bold font, so it grows with the font and the dpi. The song's takes what is
// left.
inline constexpr std::size_t kMaxColumnLetters = 26;
// Follows the length of a song without a tagged one, once it has been found by running the song.
inline constexpr std::string_view kFoundMark = " (found)";
// The dialogs' titles, and the type of file Open File... offers first (songTypes).
inline constexpr std::string_view kOpenFolderCaption = "Open Folder";
inline constexpr std::string_view kOpenFileCaption = "Open Songs";
inline constexpr std::string_view kSongTypeName = "Songs and archives";
inline constexpr std::array<std::string_view, 10> kSongPatterns = {
    "*.sp?", "*.rsn", "*.rar", "*.zip", "*.7z", "*.tar", "*.tar.gz", "*.tgz", "*.tar.bz2", "*.tar.xz"};
}  // namespace playlist_window

// Whether a dropped path opens as a playlist (a folder or an archive) rather than loading as a song.
bool opensAsPlaylist(const std::filesystem::path& path);

// One row of the list: its cells by column, and the tooltip of its song (the file's name).
struct PlaylistRowTexts {
  std::array<std::string, playlist_window::kColumns> cells;
  std::string songTip;
};

// What the presenter asks of the toolkit's window beside its controls' setters. Controls are named
// as in playlist_window.
class PlaylistWindowView : public ControlView {
 public:
  // The list's rows in place of those shown, the first one chosen.
  virtual void setRows(const std::vector<PlaylistRowTexts>& rows) = 0;
  // The playing row, bold and chosen; none: every row plain.
  virtual void setPlayingRow(std::optional<std::size_t> row) = 0;
  // The columns' widths in pixels; the song's (0 here) takes what is left of the list's width.
  virtual void setColumnWidths(const std::array<int, playlist_window::kColumns>& widths) = 0;
  // One cell's text, the rest of the list as it is (a length found while the list is shown).
  virtual void setCell(std::size_t row, std::size_t column, const std::string& text) = 0;
  // The pixels a cell takes to show text whole in the playing row's bold font, its margins included.
  virtual int boldCellWidth(const std::string& text) const = 0;
  // Pixels per layout pixel: the screen's dpi over 96.
  virtual double scale() const = 0;
  // The dialog of Open Folder... (folder) or Open File...: the chosen path, or none when cancelled.
  virtual std::optional<std::filesystem::path> choosePath(bool folder) = 0;
};

// What the playlist asks of the main window beside the load.
struct PlaylistHooks {
  // The playing song fades again: lengthSeconds from now at full volume, then fadeSeconds down to
  // silence (its time changed: a length found, the loops set, a seek). None: the load's fade stays.
  std::function<void(double lengthSeconds, double fadeSeconds)> fade;
  // The main window's choice for the echo region, which the lengths and seeks are worked out with
  // as the load clears it. None: not cleared.
  std::function<EchoClear()> echoClear;
};

class PlaylistPresenter {
 public:
  // Loads a song through the one load operation, to be heard for lengthSeconds and faded out over
  // fadeSeconds. A seek loads the song's state at the new position the same way: an entry whose
  // bytes are that state as an SPC file.
  using LoadEntry =
      std::function<void(const player::PlaylistEntry&, double lengthSeconds, double fadeSeconds)>;

  // The view's controls must exist: the presenter sets their first state at once. Without
  // openVoices, Voices... stays disabled.
  PlaylistPresenter(Clock& clock, PlaylistWindowView& view, LoadEntry load, std::function<void()> openVoices,
                    PlaylistHooks hooks = {});
  ~PlaylistPresenter();

  // Lists a folder, an archive or an SPC file in place of the list shown.
  void open(const std::filesystem::path& path);
  // The window's events. A row chosen by Enter or a double click plays; none chosen: nothing.
  void openClicked(bool folder);
  void rowActivated(std::optional<std::size_t> row);
  void nextClicked();
  void previousClicked();
  void voicesClicked();
  // The row the user has chosen (selected), whose tags the edit boxes show; none: no row.
  void rowChosen(std::optional<std::size_t> row);
  // Save tags: the edited boxes' tags written into the chosen song's file in place.
  void saveTagsClicked();
  // A button of the window by its name (Open Folder..., Open File..., Previous, Next, Voices...,
  // Save tags); any other name does nothing.
  void clicked(std::string_view control);
  // The position slider dragged: it shows the time it points at.
  void positionDragged(int seconds);
  // A value the user set: the position let go (or moved by a click or a key), the playing song goes
  // on from there; the loops chosen (0: one loop), the time of every untagged song from now on, the
  // playing one's too. Any other name, and the values the window reports as the presenter sets
  // them, do nothing.
  void valueChanged(std::string_view control, int value);
  // The window was closed (hidden): no more searching ahead; the song plays on.
  void windowClosed();
  // The view's timer, every kPlaylistTickMs: takes what the searches found, loads a seek made,
  // moves on when the song's time is up, shows the time.
  void tick();

  const player::Playlist& playlist() const { return list_; }
  const player::PlaylistPlayer& player() const { return *player_; }
  const std::string& statusText() const { return status_; }

 private:
  void showList(const std::string& source);
  std::vector<PlaylistRowTexts> rows() const;
  void showRows();
  void showLengths();
  void searchFrom(std::size_t i);
  void takeLengths();
  void takeSeek();
  void timesChanged();
  std::pair<double, double> timesFrom(double seconds) const;
  void fadeFrom(double seconds);
  void showCurrent();
  void showTime();
  void showPosition(int maximum, int value);
  void positionChosen(int seconds);
  void loopsChosen(std::size_t choice);
  void sizeColumns(const std::vector<PlaylistRowTexts>& rows);
  void loadEntry(std::size_t i);
  void chooseRow(std::optional<std::size_t> row);
  void showTags();
  void setStatus(std::string text);
  EchoClear echoClear() const;

  Clock& clock_;
  PlaylistWindowView& view_;
  LoadEntry load_;
  std::function<void()> openVoices_;
  PlaylistHooks hooks_;
  player::Playlist list_;
  player::PlayTimes times_;
  std::unique_ptr<player::PlaylistPlayer> player_;
  std::string status_;
  bool loading_ = false;          // inside a load, whose yields run the timer and the buttons
  bool settingPosition_ = false;  // inside showPosition: what the window reports then is no seek
  std::optional<double> draggedTo_, seekingTo_;
  std::optional<std::size_t> chosen_;
  std::array<std::string, playlist_window::kTagBoxes> shownTags_;  // as the boxes were given them
  // Last, so they stop first: they hold copies of what they work on, never the list.
  std::unique_ptr<LengthSearch> lengths_;
  std::unique_ptr<SeekAhead> seek_;  // the playing song's
};

}  // namespace kantelo
