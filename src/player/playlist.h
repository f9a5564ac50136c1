#pragma once
// A list of songs to play one after another: the SPC files of a folder, one SPC file, or the songs
// of an archive, each with its tags and tagged length; and the logic that moves through it when a
// song's time is up, with time from an injected clock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "player/archive.h"
#include "player/song_loop.h"
#include "spc/song_length.h"

namespace kantelo {
class Loader;
}

namespace kantelo::player {

struct PlaylistEntry {
  std::string name;  // the file's name, or its path inside the archive
  int track = 0;     // from the extended tag, else from the name's number; 0 = none
  std::string game, song, artist;
  SongLength length;
  // The length found by running the song (setDetected), which plays an untagged song.
  std::optional<DetectedLength> detected;
  // A song of a folder or a single file is read from its path when loaded, so Load Previous and
  // the hardware see a file; an archive's song keeps its bytes (path empty).
  std::filesystem::path path;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

// Something that could not be listed, and why: a file of the folder or an archive entry, or what
// befell the folder or the archive as a whole (named by it: no song of it, so a count of what was
// left out passes over it).
struct PlaylistProblem {
  std::string name;
  std::string message;
  bool wholeList = false;
};

// An entry's bytes as Playlist::bytesOf gives them; a copy of the entry reads them on any thread.
std::vector<std::uint8_t> entryBytes(const PlaylistEntry& entry);

class Playlist {
 public:
  Playlist() = default;
  // A folder (its SPC files, sorted by name, not its subfolders), an archive, or one SPC file.
  // Never throws: what cannot be opened or read is in problems(), the rest is listed.
  static Playlist open(const std::filesystem::path& path);
  // The songs of an archive already in memory; source names it in messages.
  static Playlist fromArchive(std::span<const std::uint8_t> data, const std::string& source);

  const std::vector<PlaylistEntry>& entries() const { return entries_; }
  const std::vector<PlaylistProblem>& problems() const { return problems_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const PlaylistEntry& operator[](std::size_t i) const { return entries_.at(i); }

  // The entry's bytes: held ones, or its file read again (at most what a load uses). Throws the
  // file reader's KanteloError when the file has gone.
  std::vector<std::uint8_t> bytesOf(std::size_t i) const { return entryBytes(entries_.at(i)); }
  // Records entry i's detected length (findSongLength of its bytes).
  void setDetected(std::size_t i, const DetectedLength& detected) { entries_.at(i).detected = detected; }
  // Entry i's tags read again from its file, once they have been written there; the detected length
  // stays, the music being the same. Throws as bytesOf.
  void reread(std::size_t i);

 private:
  void addSong(std::string name, std::filesystem::path path, std::vector<std::uint8_t> bytes);
  void addFile(const std::filesystem::path& file);
  void addArchive(ArchiveContents contents, const std::string& source);
  void addListProblem(const std::string& source, std::string message);

  std::vector<PlaylistEntry> entries_;
  std::vector<PlaylistProblem> problems_;
};

// An entry of a song that is held in memory, as a playlist lists it.
PlaylistEntry describeSong(std::string name, std::span<const std::uint8_t> bytes);

// Whether path is an SPC file, as open tells one from an archive: by its name or by its contents.
bool isSongFile(const std::filesystem::path& path);

// The track number a file name gives: "07 Title.spc" and "ff6-07.spc" are track 7; 0 for none.
int trackFromName(const std::string& name);

// Loads entry i through the one load operation: by its path, or by its bytes.
void loadEntry(Loader& loader, const Playlist& list, std::size_t i);

// How long each song plays when the tags do not say, or when the caller says for all of them.
struct PlayTimes {
  double untaggedSeconds = 180.0;  // what software players give a song with no tagged length
  double untaggedFadeSeconds = 10.0;
  std::optional<double> forcedSeconds;  // every song this long, with no fade
  // An untagged song whose length was detected: intro, this many loops and a fade, or to its end.
  LoopPlay detected;
};

// Where a song is on its way to the next one: elapsed time runs from its load (not while paused),
// and once it passes length + fade the next entry is loaded; after the last, playing stops. The
// fade itself is the output's business (FadeOut on the virtual APU); on hardware the next song
// simply starts when the time is up.
class PlaylistPlayer {
 public:
  // load(i) loads entry i on the APU (the virtual one or the hardware).
  PlaylistPlayer(const Playlist& list, Clock& clock, std::function<void(std::size_t)> load,
                 PlayTimes times = {});

  // Loads entry i and starts its time. Out of range: nothing happens and false comes back.
  bool play(std::size_t i);
  // The next and previous entry; false (and nothing loaded) past either end.
  bool next();
  bool previous();
  // Stops the time (and so the advance); the caller stops the sound.
  void setPaused(bool paused);
  bool paused() const { return paused_; }
  // Stops playing: no current entry until play.
  void stop();

  // Called often (each screen refresh, each key poll): loads the next entry once the current
  // one's time is up, or stops after the last. True when it moved on or stopped.
  bool tick();

  std::optional<std::size_t> current() const { return current_; }
  double elapsed();
  // After a seek within the current song: its time is seconds from now on (paused or not).
  void setElapsed(double seconds);
  // Length and fade of the current entry as it is played: the tags, else the detected length played
  // by the loop rule, else the defaults.
  double lengthSeconds() const;
  double fadeSeconds() const;
  double totalSeconds() const { return lengthSeconds() + fadeSeconds(); }
  // The same for any entry.
  std::pair<double, double> timesOf(std::size_t i) const;
  // The rules from now on: the current entry's time changes with them.
  void setTimes(const PlayTimes& times) { times_ = times; }
  const PlayTimes& times() const { return times_; }

 private:
  const Playlist& list_;
  Clock& clock_;
  std::function<void(std::size_t)> load_;
  PlayTimes times_;
  std::optional<std::size_t> current_;
  double startedAt_ = 0.0;  // clock time at the load, moved on by every pause
  double pausedAt_ = 0.0;
  bool paused_ = false;
};

}  // namespace kantelo::player
