// kantelo-cli play: the songs of a file, folder or archive through the sound device, each for its
// tagged length and fade (the fade applied to the sound), on the virtual APU in real time as the
// port library does it. On a terminal: the time so far, and keys for pause, next, previous, quit.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "base/display_text.h"
#include "base/error.h"
#include "base/text_format.h"
#include "player/archive.h"
#include "player/backends/real_time_apu.h"
#include "player/playlist.h"
#include "player/recording.h"
#include "player/seek.h"
#include "short_file.h"
#include "subcommands.h"
#include "terminal.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

#ifdef KANTELO_HAVE_AUDIO
#include "player/audio/audio_out.h"
#endif

namespace kantelo::cli {

namespace {

namespace fs = std::filesystem;

constexpr auto kPoll = std::chrono::milliseconds(40);
constexpr auto kPacing = std::chrono::milliseconds(10);
constexpr double kSeekSeconds = 5.0;  // a left or right arrow

// The arrow keys come as escape sequences: ESC [ C and ESC [ D on a terminal, a prefix byte and
// M or K from the Windows console. Feeds one key; gives -1 or +1 when an arrow is complete.
class ArrowKeys {
 public:
  int feed(char key) {
    const auto k = static_cast<unsigned char>(key);
    switch (state_) {
      case 1:
        state_ = k == '[' ? 2 : 0;
        return 0;
      case 2:
      case 3:
        state_ = 0;
        if (k == 'C' || k == 'M') return +1;
        if (k == 'D' || k == 'K') return -1;
        return 0;
      default:
        if (k == 0x1B) state_ = 1;
        if (k == 0xE0 || k == 0x00) state_ = 3;
        return 0;
    }
  }
  bool inSequence() const { return state_ != 0; }

 private:
  int state_ = 0;
};

struct PlayArgs {
  std::string path;
  std::optional<double> seconds;
  EchoClear echoClear = EchoClear::No;
  player::LoopPlay loopPlay;
};

// The sound: the device pulls the APU along, or (without one) a pacing thread keeps its time. A
// pause closes the device (or stops the pacing), so the APU's time stands still until it goes on.
class Sound {
 public:
  explicit Sound(player::RealTimeApu& apu) : apu_(apu) { setPaused(false); }
  ~Sound() { setPaused(true); }
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  void setPaused(bool paused) {
    if (paused) {
#ifdef KANTELO_HAVE_AUDIO
      out_.reset();
#endif
      if (pacing_) apu_.stopPacing();
      pacing_ = false;
      return;
    }
#ifdef KANTELO_HAVE_AUDIO
    if (out_) return;
    out_ = std::make_unique<player::AudioOut>(apu_);
    if (out_->running()) return;
    out_.reset();
#endif
    if (!pacing_) apu_.startPacing(kPacing);
    pacing_ = true;
  }

 private:
  player::RealTimeApu& apu_;
  bool pacing_ = false;
#ifdef KANTELO_HAVE_AUDIO
  std::unique_ptr<player::AudioOut> out_;
#endif
};

void printSong(const player::Playlist& list, std::size_t i, const player::PlaylistPlayer& playing) {
  const player::PlaylistEntry& e = list[i];
  std::printf("Playing %lu/%lu: %s", static_cast<unsigned long>(i + 1),
              static_cast<unsigned long>(list.size()),
              terminalText(e.song.empty() ? e.name : e.song).c_str());
  if (!e.game.empty()) std::printf(" - %s", terminalText(e.game).c_str());
  if (!e.artist.empty()) std::printf(" (%s)", terminalText(e.artist).c_str());
  const auto [length, fade] = playing.timesOf(i);
  std::printf(", %s%s%s\n", timesText(length, fade).c_str(), fade > 0 ? " fade" : ", no fade",
              e.length.known() ? "" : " (not tagged)");
  std::fflush(stdout);
}

int runPlay(const PlayArgs& args) {
  player::Playlist list = player::Playlist::open(pathFromText(args.path));
  for (const auto& p : list.problems())
    std::fprintf(stderr, "%s: %s\n", terminalText(p.name).c_str(), terminalText(p.message).c_str());
  if (list.empty()) return 1;

  SteadyClock clock;
  player::RealTimeApu apu(clock);
  HeadlessHost host;
  MainState state;
  state.EchoClearMode = args.echoClear;
  Loader loader(apu, host, host, state, clock);
  player::PlayTimes times;
  times.forcedSeconds = args.seconds;
  times.detected = args.loopPlay;
  bool loadFailed = false;
  bool anyLoaded = false;
  std::unique_ptr<player::PlaylistPlayer> playing;
  playing = std::make_unique<player::PlaylistPlayer>(
      list, clock,
      [&](std::size_t i) {
        host.messages.clear();
        // An untagged song is run ahead once, faster than real time, to find its loop or end.
        if (!args.seconds && !list[i].length.known() && !list[i].detected) {
          player::LoopSearchOptions search;
          search.echoClear = args.echoClear;
          try {
            list.setDetected(i, player::findSongLength(list.bytesOf(i), search));
          } catch (const KanteloError&) {
            // The load below reports the file that has gone.
          }
        }
        loadEntry(loader, list, i);
        if (const auto& failure = loader.outcome().error) {
          std::fprintf(stderr, "%s: %d - %s\n", terminalText(list[i].name).c_str(), failure->number(),
                       terminalText(failure->description()).c_str());
          loadFailed = true;
          return;
        }
        anyLoaded = true;
        std::error_code ec;
        const std::uintmax_t size = list[i].bytes ? list[i].bytes->size() : fs::file_size(list[i].path, ec);
        if (auto notice = shortFileNotice(list[i].name, size); notice && !ec)
          std::fprintf(stderr, "%s\n", terminalText(*notice).c_str());
        const auto [length, fade] = playing->timesOf(i);
        apu.setFade(player::FadeOut::forSeconds(length, fade, player::kOutputRate));
        printSong(list, i, *playing);
      },
      times);

  // Seeking: the song's own timeline from its file's state, with checkpoints made as seeks need them;
  // the machine at the target goes into the playing APU, its clock kept going.
  std::unique_ptr<player::SeekableSong> timeline;
  std::optional<std::size_t> timelineOf;
  const auto seekBy = [&](double delta) {
    if (!playing->current()) return;
    const std::size_t i = *playing->current();
    if (timelineOf != i) {
      timeline = std::make_unique<player::SeekableSong>(list.bytesOf(i), args.echoClear);
      timelineOf = i;
    }
    const auto [length, fade] = playing->timesOf(i);
    const double target = std::clamp(playing->elapsed() + delta, 0.0, std::max(0.0, length + fade - 0.5));
    const auto frame = static_cast<std::size_t>(std::llround(target * player::kOutputRate));
    timeline->seek(frame);
    apu.withApu([&](emu::Apu& a) { a.copyStateFrom(timeline->machine(), a.cycles()); });
    player::FadeOut fading = player::FadeOut::forSeconds(length, fade, player::kOutputRate);
    fading.seek(frame);
    apu.setFade(fading);
    playing->setElapsed(target);
  };

  const bool status = isTerminal(stdout);
  Sound sound(apu);
  RawKeys keys;
  ArrowKeys arrows;
  bool paused = false;
  playing->play(0);
  while (playing->current() && !RawKeys::stopRequested()) {
    if (loadFailed) {
      loadFailed = false;
      if (!playing->next()) break;
      continue;
    }
    bool quit = false;
    while (auto key = keys.key()) {
      const bool inArrow = arrows.inSequence();
      if (const int arrow = arrows.feed(*key)) {
        seekBy(arrow * kSeekSeconds);
        continue;
      }
      if (inArrow || arrows.inSequence()) continue;
      switch (*key) {
        case ' ':
          paused = !paused;
          playing->setPaused(paused);
          sound.setPaused(paused);
          break;
        case 'n':
          quit = !playing->next();
          break;
        case 'p':
          if (!playing->previous()) playing->play(*playing->current());
          break;
        case 'q':
          quit = true;
          break;
        default:
          break;
      }
      if (paused && playing->current() && !playing->paused()) {
        // A song changed while paused starts playing.
        paused = false;
        sound.setPaused(false);
      }
    }
    if (quit) break;
    playing->tick();
    if (status && playing->current()) {
      std::printf("\r  ");
      printTime(stdout, playing->elapsed());
      std::printf(" / ");
      printTime(stdout, playing->totalSeconds());
      std::printf("%s   ", paused ? "  [paused]" : "          ");
      if (keys.active()) std::printf(" space pause, n next, p previous, left/right seek, q quit");
      std::printf("\r");
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(kPoll);
  }
  if (status) std::printf("\n");
  if (const int signal = RawKeys::stopRequested()) return 128 + signal;
  return anyLoaded ? 0 : 1;
}

}  // namespace

Runner addPlay(CLI::App& app) {
  auto args = std::make_shared<PlayArgs>();
  const bool archives = player::archivesSupported();
  CLI::App* sub = app.add_subcommand(
      "play", archives
                  ? "Play an SPC file, a folder or an archive on the virtual APU through the sound device"
                  : "Play an SPC file or a folder on the virtual APU through the sound device");
  sub->add_option("PATH", args->path, archives ? "SPC file, folder or archive" : "SPC file or folder")
      ->required();
  sub->add_option("--seconds", args->seconds,
                  "Play each song this long (0-3600 s), with no fade (default: as tagged)")
      ->check(secondsValidator(3600.0));
  sub->add_option("--loops", args->loopPlay.loops,
                  "Loops to play of a song with no tagged length whose loop was detected (default 2)")
      ->check(CLI::Range(1, 100));
  addEchoClearOption(*sub, args->echoClear);
  return [args] { return runPlay(*args); };
}

}  // namespace kantelo::cli
