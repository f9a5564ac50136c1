/*
 * Plans and runs the rendering of many songs to files. planBatch flattens the inputs into one list
 * of songs with distinct output names and drops the bytes of archived songs; ArchiveSongs reads
 * them again on demand and holds an archive until its last song is given back. runBatch knows
 * songs only by index, weight and group, so loading and rendering are left to the work function it
 * is given. Workers run that function and queue outcomes, while the calling thread alone reports
 * events.
 */
#include "player/batch_render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "base/display_text.h"
#include "base/error.h"
#include "base/text_format.h"

namespace kantelo::player {

namespace fs = std::filesystem;

namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Names Windows keeps for its devices in every folder, whatever follows them after a dot.
bool isDeviceName(std::string_view stem) {
  // Only the part before the first dot counts, so "CON.old" is caught as well as "con".
  const std::string first = lowerAscii(std::string(stem.substr(0, stem.find('.'))));
  for (const char* name : {"con", "prn", "aux", "nul"})
    if (first == name) return true;
  return first.size() == 4 && (first.starts_with("com") || first.starts_with("lpt")) && first[3] >= '1' &&
         first[3] <= '9';
}

bool reservedByte(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

// Output names already given in a batch, compared as a system that ignores case would.
class NamesTaken {
 public:
  // Tries the plain name, then numbers from 2 until the insertion succeeds: a second "a" with
  // ".wav" becomes "a-2.wav". A numbered name is recorded too, so a later song whose own stem is
  // "a-2" gets "a-2-2.wav".
  std::string unique(const std::string& stem, std::string_view extension) {
    std::string name = stem + std::string(extension);
    for (int n = 2; !taken_.insert(lowerAscii(name)).second; ++n)
      name = stem + "-" + std::to_string(n) + std::string(extension);
    return name;
  }

 private:
  std::set<std::string> taken_;
};

}  // namespace

std::string outputStem(std::string_view name) {
  std::string_view base =
      name.substr(name.find_last_of("/\\") == std::string_view::npos ? 0 : name.find_last_of("/\\") + 1);
  // A dot in first place does not start an extension, so ".wav" is not cut down to nothing here.
  if (const auto dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  std::string stem;
  for (std::size_t at = 0; at < base.size();) {
    const std::size_t length = utf8SequenceAt(base, at);
    // A C1 control is U+0080-U+009F: C2 80 to C2 9F.
    const bool control = length == 2 && static_cast<unsigned char>(base[at]) == 0xC2 &&
                         static_cast<unsigned char>(base[at + 1]) < 0xA0;
    // A length of 0 marks a byte that starts no valid sequence: it is stepped over alone and
    // becomes one underscore, which also keeps the loop moving.
    const std::size_t taken = length == 0 ? 1 : length;
    const bool replaced = length == 0 || control || (length == 1 && reservedByte(base[at]));
    // The limit is checked before a whole character is added, so a long name is never cut inside a
    // UTF-8 sequence.
    if (stem.size() + (replaced ? 1 : taken) > kMaxStemBytes) break;
    if (replaced)
      stem += '_';
    else
      stem.append(base.substr(at, taken));
    at += taken;
  }
  // A leading dot hides a file; Windows drops trailing dots and spaces, so "a." would be "a".
  const auto first = stem.find_first_not_of(". ");
  stem = first == std::string::npos ? std::string()
                                    : stem.substr(first, stem.find_last_not_of(". ") + 1 - first);
  // Names made only of dots and spaces, or empty ones, end up here.
  if (stem.empty()) return "song";
  if (isDeviceName(stem)) return "_" + stem;
  return stem;
}

BatchPlan planBatch(std::span<const fs::path> inputs, const fs::path& outputDir, std::string_view extension) {
  BatchPlan plan;
  // One set serves all inputs, because their songs go to the same output folder.
  NamesTaken names;
  for (std::size_t n = 0; n < inputs.size(); ++n) {
    const fs::path& input = inputs[n];
    const Playlist list = Playlist::open(input);
    // With the error code a failed query does not throw; the input then counts as no folder.
    std::error_code ec;
    const bool folder = fs::is_directory(input, ec);
    const std::string given = textFromPath(input);
    const std::string own = textFromPath(input.filename());
    // The input itself is shown as it was given (the playlist names it by its file name); a song
    // of a folder by its path, one of an archive by the archive and its entry.
    const auto shown = [&](const std::string& name) {
      if (name.empty() || name == own || name == given) return given;
      return folder ? textFromPath(input / pathFromText(name)) : given + ": " + name;
    };
    for (std::size_t place = 0; place < list.size(); ++place) {
      const PlaylistEntry& entry = list[place];
      BatchSong song;
      song.entry = entry;
      song.entry.bytes.reset();  // read again when the song's turn comes (ArchiveSongs)
      // Tests the playlist's own entry, since the copy's bytes have just been dropped.
      song.shown = entry.bytes ? shown(entry.name) : textFromPath(entry.path);
      song.from = input;
      song.input = n;
      song.place = place;
      song.output = outputDir / pathFromText(names.unique(outputStem(song.entry.name), extension));
      plan.songs.push_back(std::move(song));
    }
    for (const PlaylistProblem& p : list.problems()) plan.problems.push_back({shown(p.name), p.message});
  }
  return plan;
}

struct ArchiveSongs::Held {
  std::mutex mutex;
  std::optional<Playlist> list;
  std::size_t left = 0;  // its songs not yet given back
};

ArchiveSongs::ArchiveSongs(const BatchPlan& plan) : plan_(plan) {
  // Makes a slot for each input up to the highest one with songs, so that input numbers index
  // held_ directly; an input without songs keeps a count of 0.
  for (const BatchSong& song : plan.songs) {
    while (held_.size() <= song.input) held_.push_back(std::make_unique<Held>());
    ++held_[song.input]->left;
  }
}

ArchiveSongs::~ArchiveSongs() = default;

// The first song taken from an input opens it, under that input's own lock: other workers wanting
// the same input wait, those on other inputs do not. The shared pointer returned keeps the bytes
// alive after giveBack has dropped the list.
std::shared_ptr<const std::vector<std::uint8_t>> ArchiveSongs::take(std::size_t i) {
  const BatchSong& song = plan_.songs.at(i);
  Held& held = *held_[song.input];
  const std::lock_guard lock(held.mutex);
  if (!held.list) held.list = Playlist::open(song.from);
  // The input is read a second time here, so the planned place must still exist, carry the same
  // name and have bytes; otherwise a different song could be rendered under this output name.
  if (song.place >= held.list->size() || (*held.list)[song.place].name != song.entry.name ||
      !(*held.list)[song.place].bytes)
    throw KanteloError(kErrPathFileAccess, "Path/File access error: " + textFromPath(song.from) +
                                               ": the archive changed while the batch ran");
  return (*held.list)[song.place].bytes;
}

// Call it once per song, after its take and also when its work failed: a song not given back keeps
// the count above 0 and the whole list in memory.
void ArchiveSongs::giveBack(std::size_t i) {
  Held& held = *held_[plan_.songs.at(i).input];
  const std::lock_guard lock(held.mutex);
  if (held.left > 0 && --held.left == 0) held.list.reset();
}

unsigned defaultJobs() {
  // No more at once than the files whose temporaries a signal still removes (whole_file.cpp).
  return std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
}

// Runs work for each index on worker threads and returns how many failed. It blocks until all
// outcomes are reported. The events are called on the calling thread without the lock held, so
// they need no locking among themselves, but work must stand being run for several songs at once.
std::size_t runBatch(std::span<const double> weights, unsigned jobs, const SongWork& work,
                     const BatchEvents& events, std::span<const std::size_t> groups) {
  const std::size_t count = weights.size();
  if (count == 0) return 0;
  double total = 0.0;
  for (double w : weights) total += std::max(w, 0.0);
  std::vector<std::atomic<double>> done(count);  // each song's fraction, written by its worker

  struct Outcome {
    std::size_t i;
    bool ok;
    std::string text;
  };
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Outcome> outcomes;
  // A group's place is its heaviest song's; its songs follow one another.
  std::vector<double> groupWeight(count, 0.0);
  const auto groupOf = [&](std::size_t i) { return groups.empty() ? i : groups[i]; };
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t g = groupOf(i);
    // Group numbers may exceed the song count, so the table grows to fit.
    if (g >= groupWeight.size()) groupWeight.resize(g + 1, 0.0);
    groupWeight[g] = std::max(groupWeight[g], weights[i]);
  }
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  // Heaviest first, so that a long song is less likely to start last and run on alone. Weights 5,
  // 9, 7, 1 in groups 0, 1, 0, 1 give group weights 7 and 9 and the order 1, 3, 2, 0. Groups of
  // equal weight go by number, which keeps their songs together.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const std::size_t ga = groupOf(a), gb = groupOf(b);
    if (ga != gb) return groupWeight[ga] != groupWeight[gb] ? groupWeight[ga] > groupWeight[gb] : ga < gb;
    return weights[a] > weights[b];
  });
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    // fetch_add hands each place in the order to exactly one worker.
    for (std::size_t n; (n = next.fetch_add(1)) < count;) {
      const std::size_t i = order[n];
      Outcome outcome{i, true, {}};
      try {
        outcome.text = work(i, [&done, i](double fraction) {
          done[i].store(std::clamp(fraction, 0.0, 1.0), std::memory_order_relaxed);
        });
      } catch (const std::exception& e) {
        // An exception leaving the thread's function would end the program, so it becomes a failed
        // outcome and the worker goes on to the next song.
        outcome = {i, false, e.what()};
      } catch (...) {
        outcome = {i, false, "an unknown failure"};
      }
      // Failed songs count as complete too, or the progress would stall short of the end.
      done[i].store(1.0, std::memory_order_relaxed);
      {
        const std::lock_guard lock(mutex);
        outcomes.push_back(std::move(outcome));
      }
      arrived.notify_one();
    }
  };
  // Declared after the state the workers use, so its destructor joins them before that state is
  // destroyed.
  std::vector<std::jthread> threads;
  const std::size_t threadCount = std::clamp<std::size_t>(jobs, 1, count);
  for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(worker);

  std::size_t reported = 0;
  std::size_t failed = 0;
  while (reported < count) {
    std::deque<Outcome> ready;
    {
      std::unique_lock lock(mutex);
      // The timeout lets progress be reported about ten times a second even while no song
      // finishes.
      arrived.wait_for(lock, std::chrono::milliseconds(100), [&] { return !outcomes.empty(); });
      // Takes the whole queue at once, so workers can add outcomes while the callbacks run.
      ready.swap(outcomes);
    }
    for (const Outcome& o : ready) {
      ++reported;
      if (o.ok) {
        if (events.finished) events.finished(o.i, o.text);
      } else {
        ++failed;
        if (events.failed) events.failed(o.i, o.text);
      }
    }
    if (!events.progress) continue;
    double fraction = 1.0;
    if (reported < count) {
      double sum = 0.0;
      for (std::size_t i = 0; i < count; ++i)
        sum += done[i].load(std::memory_order_relaxed) * (total > 0 ? std::max(weights[i], 0.0) : 1.0);
      fraction = std::min(sum / (total > 0 ? total : static_cast<double>(count)), 1.0);
    }
    events.progress(fraction, reported);
  }
  return failed;
}

}  // namespace kantelo::player
