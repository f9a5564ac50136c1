#pragma once
// Many songs at once: the songs of SPC files, folders and archives, each to a file of its own in
// one folder, worked on by several threads. Each song's work is what it would be alone (a render
// has its own APU), so a file is the same bytes whether the batch ran on one thread or many. A song
// that fails is reported and the others go on.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "player/playlist.h"

namespace kantelo::player {

// One song of a batch and the file it becomes.
struct BatchSong {
  PlaylistEntry entry;         // its name and length; a path for a file's song, none for an archive's
  std::string shown;           // in reports: the file, or "ARCHIVE: ENTRY"
  std::filesystem::path from;  // the file or archive it came from
  std::filesystem::path output;
  std::size_t input = 0;  // which input it came from
  std::size_t place = 0;  // where its input's playlist lists it
};

struct BatchPlan {
  std::vector<BatchSong> songs;
  std::vector<PlaylistProblem> problems;  // what could not be listed, named as songs are shown
};

// The songs of inputs (SPC files, folders of them, archives) in the order given, the songs of a
// folder or archive in the playlist's order. Each goes to outputDir / STEM + extension, STEM made
// from the song's file name or its archive entry's by outputStem, then made unique in the batch
// (case aside, as some systems compare names) with "-2", "-3"... in the order of the songs.
BatchPlan planBatch(std::span<const std::filesystem::path> inputs, const std::filesystem::path& outputDir,
                    std::string_view extension);

// The bytes of the songs of a plan's archives. The plan keeps none (a collection's archives need
// not fit in memory together): an archive is read again when one of its songs is first taken and
// let go when the last is given back, so a batch that takes an archive's songs one after another
// holds a few archives at a time. Safe to use from several threads.
class ArchiveSongs {
 public:
  explicit ArchiveSongs(const BatchPlan& plan);
  ~ArchiveSongs();
  // Song i's bytes (a song of an archive). Throws KanteloError 75 when the archive no longer
  // lists it where the plan found it.
  std::shared_ptr<const std::vector<std::uint8_t>> take(std::size_t i);
  // Song i is done with, whether it was rendered or not.
  void giveBack(std::size_t i);

 private:
  struct Held;
  const BatchPlan& plan_;
  std::vector<std::unique_ptr<Held>> held_;  // by input
};

// The name (UTF-8) a song's file of a batch takes, without its extension: the last part of name (a
// file's name or an archive entry's path, which outside input sets) without its extension, safe
// to put in a folder on any system: no folders, nothing that climbs out ("..") or that a system
// reserves (controls, <>:"/\|?*, bytes that are no UTF-8, device names, a trailing dot or
// space), at most kMaxStemBytes. "song" when nothing is left.
inline constexpr std::size_t kMaxStemBytes = 200;
std::string outputStem(std::string_view name);

// The threads a batch uses unless told: one per core.
unsigned defaultJobs();

// One song's progress, the fraction of it done (0 to 1).
using SongProgress = std::function<void(double fraction)>;
// The work on song i: returns what the report says of it; what it throws is its failure.
using SongWork = std::function<std::string(std::size_t i, const SongProgress& progress)>;

// What a batch tells as it goes, always on the thread that runs it, one call at a time.
struct BatchEvents {
  std::function<void(std::size_t i, const std::string& said)> finished;
  std::function<void(std::size_t i, const std::string& failure)> failed;  // the error's text
  // The batch's fraction done, and the songs finished or failed: every tenth of a second or so
  // while songs run, and once at the end.
  std::function<void(double fraction, std::size_t songsDone)> progress;
};

// Works on songs 0 to weights.size() - 1, jobs at a time (at least one, at most one per song);
// weights are their relative sizes (a render's seconds): the batch's fraction counts by them, and
// the heaviest start first (a long song started last would leave the other threads idle at the
// end). The songs of one group (groups[i], when given: an archive's, say) start one after another,
// the group of the heaviest song first. Returns when all are done, with the number that failed.
std::size_t runBatch(std::span<const double> weights, unsigned jobs, const SongWork& work,
                     const BatchEvents& events, std::span<const std::size_t> groups = {});

}  // namespace kantelo::player
