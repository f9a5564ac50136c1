// kantelo-cli render: an SPC file's song from the virtual APU into a WAV file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "player/audio_export.h"
#include "player/recording.h"
#include "player/seek.h"
#include "player/song_loop.h"
#include "player/stems.h"
#include "player/wav_export.h"
#include "spc/song_length.h"
#include "subcommands.h"
#include "terminal.h"

namespace kantelo::cli {

namespace {
constexpr double kMaxSeconds = 3600.0;
}  // namespace

Runner addRender(CLI::App& app) {
  struct Args {
    std::string file;
    std::string output;
    std::string stems;
    std::uint32_t rate = player::kOutputRate;
    std::optional<double> start;
    double seconds = 10.0;
    std::int32_t echoClear = kEchoClearNo;
    bool direct = false;
    player::LoopPlay loopPlay;
  };
  // The loop rule's length of an untagged song, found by running it from the file's state.
  static constexpr auto detectedLength = [](const std::string& file, const Args& a) {
    player::LoopSearchOptions search;
    search.echoClear = a.echoClear;
    const player::DetectedLength found = player::findSongLength(player::readSongBytes(file), search);
    return player::playLength(found, a.loopPlay);
  };
  auto args = std::make_shared<Args>();
  CLI::App* sub = app.add_subcommand(
      "render", "Record the song of an SPC file from the virtual APU, from the moment it resumes, as a WAV");
  sub->add_option("FILE", args->file, "SPC file")->required();
  CLI::Option* output = sub->add_option(
      "-o,--output", args->output,
      "WAV file to write (stereo, 16-bit), or FLAC by the extension .flac (with the song's tags)");
  sub->add_option("--rate", args->rate,
                  "Sample rate of the file: 32000 (the chip's, default), 44100 or 48000")
      ->check(CLI::IsMember({32000, 44100, 48000}));
  CLI::Option* stems =
      sub->add_option("--stems", args->stems,
                      "Folder to write the eight voices' dry sound and the echo return into, as voice1.wav "
                      "... voice8.wav and "
                      "echo.wav, from one run of the file's state put straight into the APU");
  output->excludes(stems);
  CLI::Option* seconds =
      sub->add_option(
             "--seconds", args->seconds,
             "Seconds to record, with no fade (default: the tagged length and fade, the fade applied; for a "
             "song with no tagged length its detected intro and loops and a fade, or up to its end; 10 s "
             "when "
             "neither is found)")
          ->check(CLI::Validator(
              [](const std::string& text) {
                // The range check lets NaN through (every comparison with it is false).
                double value = 0;
                if (!CLI::detail::lexical_cast(text, value) || !(value >= 0.0 && value <= kMaxSeconds))
                  return std::string("Value " + text + " not in range [0 - 3600]");
                return std::string();
              },
              "NUMBER in [0 - 3600]"));
  sub->add_option("--loops", args->loopPlay.loops,
                  "Loops to play of a song with no tagged length whose loop was detected (default 2)")
      ->check(CLI::Range(1, 100));
  sub->add_option(
         "--start", args->start,
         "Write from this many seconds in: exactly the frames a render from the start has there (the file's "
         "state put straight in; WAV at 32 kHz)")
      ->check(CLI::Range(0.0, kMaxSeconds))
      ->excludes(stems)
      ->excludes("--rate");
  addEchoClearOption(*sub, args->echoClear);
  sub->add_flag("--direct", args->direct,
                "Put the file's state straight into the APU instead of uploading it");
  return [args, seconds, output, stems] {
    if (output->count() == 0 && stems->count() == 0) {
      std::cerr << "render: give -o FILE.wav or --stems FOLDER\n";
      return 2;
    }
    player::RenderOptions options;
    options.seconds = args->seconds;
    options.echoClear = args->echoClear;
    options.direct = args->direct;
    if (seconds->count() == 0) {
      const SongLength length = ReadSongLength(std::filesystem::path(args->file));
      // Held to what --seconds allows: a tag's loop count can claim days.
      const SongLength played = length.known() ? length : detectedLength(args->file, *args);
      if (played.known()) {
        options.seconds = std::min(played.totalSeconds(), kMaxSeconds);
        options.fadeSeconds = std::min(played.fadeSeconds, options.seconds);
      }
    }
    player::RenderProgress progress;
    const bool showProgress = isTerminal(stderr);
    if (showProgress) {
      progress = [](std::size_t done, std::size_t total) {
        std::fprintf(stderr, "\rrendering %5.1f%%",
                     total ? 100.0 * static_cast<double>(done) / total : 100.0);
        std::fflush(stderr);
      };
    }
    const bool toStems = stems->count() > 0;
    const bool plainWav =
        player::formatForPath(args->output) == player::AudioFormat::Wav && args->rate == player::kOutputRate;
    const std::size_t frames =
        args->start ? player::renderWavFrom(args->file, options, *args->start, args->output, progress)
        : toStems   ? player::renderStems(args->file, options, args->stems, progress)
        : plainWav  ? player::renderWav(args->file, options, args->output, progress)
                    : player::renderAudio(args->file, options, args->output, args->rate, progress);
    if (showProgress) std::fprintf(stderr, "\n");
    std::cout << "wrote " << frames << " frames to " << (toStems ? args->stems : args->output) << "\n";
    return 0;
  };
}

}  // namespace kantelo::cli
