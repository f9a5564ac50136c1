/*
 * Builds a list of songs from a folder, a file or an archive, and steps through it by the clock.
 * Songs from each source pass through addSong, which checks the bytes and appends either an entry
 * or a problem, so one bad song does not stop the rest. PlaylistPlayer refers to the list and
 * clock it is given, and both must outlive it. It has no timer of its own: tick must be called for
 * it to move on, and elapsed time is worked out from startedAt_, which pauses and seeks shift.
 */
#include "player/playlist.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "base/text_format.h"
#include "spc/spc_file.h"
#include "spc/spc_layout.h"
#include "spc/tag_reader.h"
#include "upload/load_apu.h"

namespace kantelo::player {

namespace {

namespace fs = std::filesystem;

// A file's bytes, as much of it as anything reads.
std::vector<std::uint8_t> readSongFile(const fs::path& path) {
  const SpcFile file(path);
  // The smaller size is picked in 64 bits before narrowing, so a huge file can neither wrap the
  // count nor be read whole.
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), spcReadLimit())));
  file.readAt(0, bytes);
  return bytes;
}

// The signature's name, whatever version follows it: taggers write "v0.30" and also "v0.3".
bool startsWithSignature(std::span<const std::uint8_t> bytes) {
  const std::string_view name = spc_layout::kSignature.substr(0, spc_layout::kSignature.rfind(" v"));
  return bytes.size() >= name.size() && std::equal(name.begin(), name.end(), bytes.begin());
}

// False also when the file cannot be read; open then goes on to treat the path as an archive. A
// file shorter than the signature shrinks head to what was read, and the size check in
// startsWithSignature turns it down.
bool hasSignature(const fs::path& path) {
  try {
    const SpcFile file(path);
    std::vector<std::uint8_t> head(spc_layout::kSignature.size());
    head.resize(file.readAt(0, head));
    return startsWithSignature(head);
  } catch (const KanteloError&) {
    return false;
  }
}

// A list takes a file as a song only when it is one: the signature, and the song's whole state up
// to the end of the DSP registers (a snapshot without its extra RAM still plays). A file loaded on
// its own is read as the load reads any file, zeros past its end; in a list such a file would be a
// row of stray tags that plays nothing. Empty when the bytes are a song, else why not.
std::string notASong(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kStateEnd = spc_layout::kDspRegisters + 128;
  if (!startsWithSignature(bytes)) return "not an SPC file (no SPC signature): skipped";
  if (bytes.size() < kStateEnd)
    return "cut short (" + std::to_string(bytes.size()) + " bytes, a song's RAM and DSP registers take " +
           std::to_string(kStateEnd) + "): skipped";
  return "";
}

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
// UTF-8 names can be where char is signed.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// UTF-8 on every system. Empty for a path that ends in a separator, which is why open has another
// name to show.
std::string nameOf(const fs::path& path) {
  const auto name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

// The name is tried first, so the file is opened only when its name does not settle it.
bool isSongFile(const fs::path& path) {
  return isSongName(nameOf(path)) || hasSignature(path);
}

int trackFromName(const std::string& name) {
  std::string stem =
      name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  // A dot at the very front starts no extension, so ".spc" stays whole.
  if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  const auto number = [](std::string_view digits) {
    // More than three digits are taken for a year or the like, not a track: "1942" gives 0.
    if (digits.empty() || digits.size() > 3) return 0;
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
  };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // "07 Title", "07-Title", "07. Title"
  std::size_t lead = 0;
  while (lead < stem.size() && isDigit(stem[lead])) ++lead;
  // A letter straight after the digits rules them out, as in "7th Saga". Once leading digits
  // qualify their result is final: "1942 Title 07" gives 0, and the tail is not tried.
  if (lead > 0 && (lead == stem.size() || !std::isalnum(static_cast<unsigned char>(stem[lead]))))
    return number(std::string_view(stem).substr(0, lead));
  // "ff6-07", "smw_12", "Song 3"
  std::size_t tail = stem.size();
  while (tail > 0 && isDigit(stem[tail - 1])) --tail;
  // For "ff6-07" tail stops at 4, the character before it is "-", and "07" gives 7. Without a
  // separator, as in "ff6", the digits belong to the name.
  if (tail > 0 && tail < stem.size() &&
      std::string_view("-_ .").find(stem[tail - 1]) != std::string_view::npos)
    return number(std::string_view(stem).substr(tail));
  return 0;
}

PlaylistEntry describeSong(std::string name, std::span<const std::uint8_t> bytes) {
  PlaylistEntry e;
  const SpcFile file(bytes);
  e.song = GetTag(file, 1);
  e.game = GetTag(file, 2);
  e.artist = GetTag(file, 3);
  e.length = ReadSongLength(bytes);
  e.track = ReadTrackNumber(bytes);
  if (e.track == 0) e.track = trackFromName(name);
  // Moved last, because trackFromName still reads it above.
  e.name = std::move(name);
  return e;
}

void Playlist::addSong(std::string name, fs::path path, std::vector<std::uint8_t> bytes) {
  if (const std::string why = notASong(bytes); !why.empty()) {
    problems_.push_back({std::move(name), why});
    return;
  }
  PlaylistEntry e = describeSong(std::move(name), bytes);
  e.path = std::move(path);
  // Bytes are held only for a song without a path; it has nowhere else to be read from. The others
  // drop them here.
  if (e.path.empty()) e.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  entries_.push_back(std::move(e));
}

// Only for an entry with a path, since held bytes are neither read nor carried over. The file is
// read before anything in the entry changes, so a throw leaves the entry as it was.
void Playlist::reread(std::size_t i) {
  PlaylistEntry& e = entries_.at(i);
  PlaylistEntry fresh = describeSong(e.name, readSongFile(e.path));
  fresh.path = std::move(e.path);
  fresh.detected = e.detected;
  e = std::move(fresh);
}

void Playlist::addFile(const fs::path& file) {
  try {
    addSong(nameOf(file), file, readSongFile(file));
  } catch (const KanteloError& e) {
    problems_.push_back(
        {nameOf(file), "cannot be read: " + std::to_string(e.number()) + " - " + e.description()});
  }
}

void Playlist::addArchive(ArchiveContents contents, const std::string& source) {
  for (ArchiveSong& song : contents.songs) addSong(std::move(song.name), {}, std::move(song.bytes));
  for (ArchiveProblem& p : contents.problems) {
    // A problem without a name concerns the archive itself, so it goes under source and is marked
    // as the whole list's.
    if (p.name.empty())
      addListProblem(source, std::move(p.message));
    else
      problems_.push_back({std::move(p.name), std::move(p.message)});
  }
}

void Playlist::addListProblem(const std::string& source, std::string message) {
  problems_.push_back({source, std::move(message), true});
}

Playlist Playlist::fromArchive(std::span<const std::uint8_t> data, const std::string& source) {
  Playlist list;
  list.addArchive(readArchive(data), source);
  return list;
}

Playlist Playlist::open(const fs::path& path) {
  Playlist list;
  const std::string shown = nameOf(path).empty() ? textFromPath(path) : nameOf(path);
  std::error_code ec;
  // With ec the call reports errors instead of throwing. An error other than "not found" yields a
  // type that is neither folder nor regular file, and ends at that message below.
  const auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    list.addListProblem(shown, "not found");
    return list;
  }
  if (fs::is_directory(status)) {
    std::vector<fs::path> files;
    // A failed increment sets ec and ends the loop; the files found before it are still listed.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      if (isSongName(nameOf(it->path()))) files.push_back(it->path());
    if (ec) list.addListProblem(shown, "the folder cannot be read: " + ec.message());
    // By name as people read it: case aside first, then exactly, so the order is always the same.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      const std::string la = lower(nameOf(a)), lb = lower(nameOf(b));
      return la != lb ? la < lb : nameOf(a) < nameOf(b);
    });
    for (const fs::path& f : files) list.addFile(f);
    // Files that were found but turned down have left problems already, so this speaks only when
    // there was nothing to try.
    if (list.entries_.empty() && list.problems_.empty())
      list.addListProblem(shown, "no SPC files in the folder");
    return list;
  }
  if (!fs::is_regular_file(status)) {
    list.addListProblem(shown, "neither a folder nor a file that can be read");
    return list;
  }
  // Must come before the archive branch: a file taken for a song here never reaches readArchive,
  // even if it then fails as a song.
  if (isSongFile(path)) {
    list.addFile(path);
    return list;
  }
  if (!archivesSupported()) {
    list.addListProblem(shown, kArchivesUnsupported);
    return list;
  }
  list.addArchive(readArchive(path), shown);
  return list;
}

std::vector<std::uint8_t> entryBytes(const PlaylistEntry& e) {
  return e.bytes ? *e.bytes : readSongFile(e.path);
}

void loadEntry(Loader& loader, const Playlist& list, std::size_t i) {
  const PlaylistEntry& e = list[i];
  if (e.bytes)
    loader.LoadAPU(*e.bytes, e.name);
  else
    loader.LoadAPU(textFromPath(e.path));
}

PlaylistPlayer::PlaylistPlayer(const Playlist& list, Clock& clock, std::function<void(std::size_t)> load,
                               PlayTimes times)
    : list_(list), clock_(clock), load_(std::move(load)), times_(times) {}

// current_ is set before load_ runs, so a callback that asks the player sees the new entry. A
// pause does not carry over to the new song.
bool PlaylistPlayer::play(std::size_t i) {
  if (i >= list_.size()) return false;
  current_ = i;
  paused_ = false;
  load_(i);
  // The song's time starts when the load has handed over to it.
  startedAt_ = clock_.now();
  return true;
}

// With nothing current this starts at entry 0; on an empty list play turns that down.
bool PlaylistPlayer::next() {
  const std::size_t i = current_ ? *current_ + 1 : 0;
  return play(i);
}

bool PlaylistPlayer::previous() {
  if (!current_ || *current_ == 0) return false;
  return play(*current_ - 1);
}

// Resuming moves the start on by the pause: started at 100, paused at 130 and resumed at 150,
// startedAt_ becomes 120 and elapsed goes on from 30. Repeated calls with the same value must do
// nothing, or the pause would be counted twice.
void PlaylistPlayer::setPaused(bool paused) {
  if (paused == paused_ || !current_) return;
  const double now = clock_.now();
  if (paused)
    pausedAt_ = now;
  else
    startedAt_ += now - pausedAt_;
  paused_ = paused;
}

void PlaylistPlayer::stop() {
  current_.reset();
  paused_ = false;
}

bool PlaylistPlayer::tick() {
  if (!current_ || paused_) return false;
  if (elapsed() < totalSeconds()) return false;
  // play takes a fresh start time, so however late the tick comes, the overrun is not taken from
  // the next song.
  if (!next()) stop();
  return true;
}

double PlaylistPlayer::elapsed() {
  if (!current_) return 0.0;
  return (paused_ ? pausedAt_ : clock_.now()) - startedAt_;
}

void PlaylistPlayer::setElapsed(double seconds) {
  if (!current_) return;
  // While paused the start is set against pausedAt_, so that resuming, which adds the pause, still
  // gives the time asked for: paused at 130, setElapsed(45) stores 85, and resuming at 150 makes
  // it 105.
  startedAt_ = (paused_ ? pausedAt_ : clock_.now()) - seconds;
}

// The first rule that applies wins: forced, tagged, detected, default. A detected length that
// playLength cannot turn into a known one falls through to the defaults.
std::pair<double, double> PlaylistPlayer::timesOf(std::size_t i) const {
  if (times_.forcedSeconds) return {*times_.forcedSeconds, 0.0};
  const SongLength& l = list_[i].length;
  if (l.known()) return {l.lengthSeconds, l.fadeSeconds};
  if (const auto& detected = list_[i].detected) {
    const SongLength played = playLength(*detected, times_.detected);
    if (played.known()) return {played.lengthSeconds, played.fadeSeconds};
  }
  return {times_.untaggedSeconds, times_.untaggedFadeSeconds};
}

// Worked out afresh at each call, so new times or a newly detected length count from the next
// tick, even in mid-song.
double PlaylistPlayer::lengthSeconds() const {
  return current_ ? timesOf(*current_).first : 0.0;
}

double PlaylistPlayer::fadeSeconds() const {
  return current_ ? timesOf(*current_).second : 0.0;
}

}  // namespace kantelo::player
