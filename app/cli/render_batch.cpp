#include "render_batch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "base/display_text.h"
#include "base/error.h"
#include "base/text_format.h"
#include "player/batch_render.h"
#include "player/wav_export.h"
#include "player/whole_file.h"
#include "short_file.h"
#include "terminal.h"

namespace kantelo::cli {

namespace fs = std::filesystem;

namespace {

bool endsWithSeparator(const std::string& name) {
#ifdef _WIN32
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
#else
  return !name.empty() && name.back() == '/';
#endif
}

// The one progress line of a batch, on a terminal: every other line goes out with it cleared
// first (by spaces: not every console takes escape sequences), and it is drawn again below.
class ProgressLine {
 public:
  explicit ProgressLine(std::size_t songs) : shown_(isTerminal(stderr)), songs_(songs) {}

  void draw(double fraction, std::size_t done) {
    fraction_ = fraction;
    done_ = done;
    if (!shown_) return;
    char text[96];
    const int n = std::snprintf(text, sizeof text, "rendering %5.1f%%, %zu of %zu songs done",
                                100.0 * fraction, done, songs_);
    const int width = std::max(n, 0);
    std::fprintf(stderr, "\r%s%*s", text, std::max(drawn_ - width, 0), "");
    drawn_ = width;
    std::fflush(stderr);
  }
  void clear() {
    if (!shown_ || drawn_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", drawn_, "");
    std::fflush(stderr);
    drawn_ = 0;
  }
  // A line on out, the progress line kept under it.
  void say(std::ostream& out, const std::string& line) {
    clear();
    out << line << std::endl;
    if (shown_ && done_ < songs_) draw(fraction_, done_);
  }

 private:
  bool shown_;
  std::size_t songs_;
  double fraction_ = 0.0;
  std::size_t done_ = 0;
  int drawn_ = 0;  // the width of the line on the terminal now
};

}  // namespace

bool isRenderBatch(const std::vector<std::string>& inputs, const std::string& output) {
  if (inputs.size() != 1 || endsWithSeparator(output)) return true;
  std::error_code ec;
  if (fs::is_directory(pathFromText(output), ec)) return true;
  const fs::path input = pathFromText(inputs.front());
  const fs::file_status status = fs::status(input, ec);
  return fs::is_directory(status) || (fs::is_regular_file(status) && !player::isSongFile(input));
}

int renderBatch(const std::vector<std::string>& inputs, const std::string& outputDir, unsigned jobs,
                const SongOptions& optionsFor) {
  std::vector<fs::path> paths;
  for (const std::string& input : inputs) paths.push_back(pathFromText(input));
  const fs::path dir = pathFromText(outputDir);
  // A WAV file's name meant one song: making a folder of that name would only hide the mistake.
  std::error_code ec;
  std::string extension = textFromPath(dir.extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".wav" && !fs::is_directory(dir, ec)) {
    std::cerr
        << "-o " << terminalText(outputDir)
        << ": several files, a folder or an archive are rendered into a folder, not into one WAV file\n";
    return 2;
  }
  const player::BatchPlan plan = player::planBatch(paths, dir, ".wav");
  // Each failure as "NAME: what went wrong", in the order of the batch at the end.
  std::vector<std::string> failures;
  for (const player::PlaylistProblem& p : plan.problems) {
    failures.push_back(terminalText(p.name) + ": " + terminalText(p.message));
    std::cerr << failures.back() << "\n";
  }
  if (!plan.songs.empty()) {
    fs::create_directories(dir, ec);
    if (ec)
      throw KanteloError(kErrPathFileAccess,
                         "Path/File access error: " + textFromPath(dir) + ": " + ec.message());
  }

  std::vector<double> weights;
  std::vector<std::size_t> groups;  // an archive's songs one after another, so it is read once for them
  std::vector<player::RenderOptions> options;
  for (const player::BatchSong& song : plan.songs) {
    options.push_back(optionsFor(song.entry, {}));
    weights.push_back(options.back().seconds);
    groups.push_back(song.input);
  }
  player::ArchiveSongs archiveSongs(plan);
  // A short file's notice, made by the song's worker and said with its report.
  std::vector<std::optional<std::string>> notices(plan.songs.size());
  const auto work = [&](std::size_t i, const player::SongProgress& progress) {
    const player::BatchSong& song = plan.songs[i];
    const player::PlaylistEntry& entry = song.entry;
    const player::RenderProgress frames = [&](std::size_t done, std::size_t total) {
      progress(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    };
    std::size_t written = 0;
    if (entry.path.empty()) {
      // Given back however the song ends, so its archive is let go after its last song.
      struct GiveBack {
        player::ArchiveSongs& songs;
        std::size_t i;
        ~GiveBack() { songs.giveBack(i); }
      } giveBack{archiveSongs, i};
      const auto bytes = archiveSongs.take(i);
      notices[i] = shortFileNotice(song.shown, bytes->size());
      player::refuseToOverwrite(song.from, song.output);
      written = player::renderWav(player::SongInMemory{*bytes, entry.name}, optionsFor(entry, *bytes),
                                  song.output, frames);
    } else {
      notices[i] = shortFileNotice(textFromPath(entry.path));
      const player::RenderOptions final =
          entry.length.known() ? options[i] : optionsFor(entry, player::readSongBytes(entry.path));
      written = player::renderWav(entry.path, final, song.output, frames);
    }
    return "wrote " + std::to_string(written) + " frames to " + terminalText(textFromPath(song.output));
  };

  ProgressLine line(plan.songs.size());
  std::vector<std::optional<std::string>> songFailures(plan.songs.size());
  player::BatchEvents events;
  events.finished = [&](std::size_t i, const std::string& said) {
    if (notices[i]) line.say(std::cerr, terminalText(*notices[i]));
    line.say(std::cout, said);
  };
  events.failed = [&](std::size_t i, const std::string& failure) {
    if (notices[i]) line.say(std::cerr, terminalText(*notices[i]));
    songFailures[i] = terminalText(plan.songs[i].shown) + ": " + terminalText(failure);
    line.say(std::cerr, *songFailures[i]);
  };
  events.progress = [&](double fraction, std::size_t done) { line.draw(fraction, done); };
  player::runBatch(weights, jobs ? jobs : player::defaultJobs(), work, events, groups);
  line.clear();

  for (const auto& f : songFailures)
    if (f) failures.push_back(*f);
  const std::size_t songs = plan.songs.size() + plan.problems.size();
  if (failures.empty()) {
    std::cout << "rendered " << songs << (songs == 1 ? " song" : " songs") << " into "
              << terminalText(textFromPath(dir)) << "\n";
    return 0;
  }
  std::cerr << failures.size() << " of " << songs << (songs == 1 ? " song" : " songs") << " failed:\n";
  for (const std::string& f : failures) std::cerr << "  " << f << "\n";
  return 1;
}

}  // namespace kantelo::cli
