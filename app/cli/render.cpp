// kantelo-cli render: an SPC file's song from the virtual APU into a WAV (or FLAC) file, its voices
// into stems, or many songs into a folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "base/text_format.h"
#include "player/audio_export.h"
#include "player/recording.h"
#include "player/seek.h"
#include "player/song_loop.h"
#include "player/stems.h"
#include "player/wav_export.h"
#include "render_batch.h"
#include "short_file.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "subcommands.h"
#include "terminal.h"

namespace kantelo::cli {

namespace {
// Bounds --seconds and --start through secondsValidator, and also caps a length that comes from a
// tag or a loop search, which no option check sees.
constexpr double kMaxSeconds = 3600.0;
}  // namespace

// The runner returned gives 2 when there is nowhere to write, 1 when a single file cannot be
// opened and 0 once its frames are written; a batch gives its own status. What a render throws
// after the opening check passes through to the caller.
Runner addRender(CLI::App& app) {
  struct Args {
    std::vector<std::string> files;
    std::string output;
    unsigned jobs = 0;
    std::string stems;
    std::uint32_t rate = player::kOutputRate;
    std::optional<double> start;
    // Stays in force when --seconds is absent and neither a tag nor the loop search gives a
    // length. Whether the user typed a value is read from the option's count, since 10 could be
    // either.
    double seconds = 10.0;
    EchoClear echoClear = EchoClear::No;
    bool direct = false;
    player::LoopPlay loopPlay;
  };
  // The loop rule's length of an untagged song, found by running it from the file's state.
  static constexpr auto untaggedLength = [](std::span<const std::uint8_t> song, const Args& a) {
    // The search takes the same echo clear mode as the render, so the length is measured on the
    // song as it will be played.
    player::LoopSearchOptions search;
    search.echoClear = a.echoClear;
    return player::playLength(player::findSongLength(song, search), a.loopPlay);
  };
  // Shared, because the option library keeps references to these fields and fills them during
  // parsing, after addRender has returned; the runner's copy of the pointer keeps them alive until
  // it is called.
  auto args = std::make_shared<Args>();
  CLI::App* sub = app.add_subcommand(
      "render", "Record the song of an SPC file from the virtual APU, from the moment it resumes, as a WAV");
  sub->add_option("FILE", args->files, "SPC file; or several, folders of them and archives")->required();
  CLI::Option* output =
      sub->add_option("-o,--output", args->output,
                      "WAV file to write (stereo, 16-bit), or FLAC by the extension .flac (with the song's "
                      "tags); for several songs, the folder their WAV files go to");
  sub->add_option("--rate", args->rate,
                  "Sample rate of the file: 32000 (the chip's, default), 44100 or 48000")
      ->type_name("32000|44100|48000")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return text == "32000" || text == "44100" || text == "48000"
                       ? std::string()
                       : "\"" + text + "\" is not one of 32000, 44100, 48000";
          },
          ""));
  CLI::Option* stems = sub->add_option(
      "--stems", args->stems,
      "Folder to write the eight voices' dry sound and the echo return into, as voice1.wav "
      "... voice8.wav and echo.wav, from one run of the file's state put straight into the APU");
  // At most one of the two can be given, so the runner has only the case of neither left to
  // refuse.
  output->excludes(stems);
  CLI::Option* seconds =
      sub->add_option(
             "--seconds", args->seconds,
             "Seconds to record (0-3600), with no fade (default: the tagged length and fade, the fade "
             "applied; for a song with no tagged length its detected intro and loops and a fade, or up "
             "to its end; 10 s when neither is found)")
          ->check(secondsValidator(kMaxSeconds));
  sub->add_option("--loops", args->loopPlay.loops,
                  "Loops to play of a song with no tagged length whose loop was detected (default 2)")
      ->check(CLI::Range(1, 100));
  // The exclusion by name looks --rate up at once, so that option has to be added before this one.
  sub->add_option(
         "--start", args->start,
         "Write from this many seconds in: exactly the frames a render from the start has there (the "
         "file's state put straight in; WAV at 32 kHz)")
      ->check(secondsValidator(kMaxSeconds))
      ->excludes(stems)
      ->excludes("--rate");
  addEchoClearOption(*sub, args->echoClear);
  sub->add_flag("--direct", args->direct,
                "Put the file's state straight into the APU instead of uploading it");
  sub->add_option("--jobs", args->jobs, "Songs rendered at once, for several, 1-64 (default: one per core)")
      ->check(CLI::Range(1u, 64u));
  // The option pointers belong to the app, so the runner may only be called while the app exists.
  return [args, seconds, output, stems] {
    if (output->count() == 0 && stems->count() == 0) {
      std::cerr << "render: give -o FILE.wav or --stems FOLDER\n";
      return 2;
    }
    // One song's options, alone or in a batch; readLength gives its tagged length, untagged the
    // length found by running it, when its bytes are at hand.
    const auto optionsFor = [&](const auto& readLength, const auto& untagged) {
      player::RenderOptions options;
      options.seconds = args->seconds;
      options.echoClear = args->echoClear;
      options.direct = args->direct;
      // A typed --seconds wins over any tag: neither callback is called, so the song is not run
      // ahead either.
      if (seconds->count() == 0) {
        const SongLength length = readLength();
        // untagged is called only when the tag gives no length, since finding one means running
        // the song.
        const std::optional<SongLength> played = length.known() ? std::optional(length) : untagged();
        // Held to what --seconds allows: a tag's loop count can claim days.
        if (played && played->known()) {
          options.seconds = std::min(played->totalSeconds(), kMaxSeconds);
          // The fade may not outlast the recording: a total of 4000 s with a 3700 s fade becomes
          // 3600 s, all of it fading.
          options.fadeSeconds = std::min(played->fadeSeconds, options.seconds);
        }
      }
      return options;
    };
    // Several workers may ask for options at once, so this callback and optionsFor only read args
    // and never change it.
    if (stems->count() == 0 && isRenderBatch(args->files, args->output))
      return renderBatch(args->files, args->output, args->jobs,
                         [&](const player::PlaylistEntry& song, std::span<const std::uint8_t> bytes) {
                           return optionsFor([&] { return song.length; },
                                             [&]() -> std::optional<SongLength> {
                                               // No bytes means the batch is still planning: the
                                               // untagged song then keeps args->seconds, so it
                                               // weighs 10 in the progress until its worker asks
                                               // again with the bytes.
                                               if (bytes.empty()) return std::nullopt;
                                               return untaggedLength(bytes, *args);
                                             });
                         });
    const std::string& file = args->files.front();
    // A file that cannot be opened is named; what goes wrong later is the render's own message.
    try {
      // Built only for what its constructor throws, and before optionsFor, which reads the same
      // file for its length.
      const SpcFile input{pathFromText(file)};
    } catch (const KanteloError& e) {
      printError(file, e);
      return 1;
    }
    const player::RenderOptions options = optionsFor(
        [&] { return ReadSongLength(pathFromText(file)); },
        [&] { return std::optional(untaggedLength(player::readSongBytes(pathFromText(file)), *args)); });
    player::RenderProgress progress;
    const bool showProgress = isTerminal(stderr);
    if (showProgress) {
      // Left empty when stderr is no terminal, so a log gets no carriage returns. A total of zero
      // shows as 100% instead of dividing by it; 1 of 4 shows 25.0%.
      progress = [](std::size_t done, std::size_t total) {
        std::fprintf(stderr, "\rrendering %5.1f%%",
                     total ? 100.0 * static_cast<double>(done) / total : 100.0);
        std::fflush(stderr);
      };
    }
    // Said before the render starts, so that it does not land in the middle of the progress line.
    if (const auto notice = shortFileNotice(file)) std::cerr << terminalText(*notice) << "\n";
    const bool toStems = stems->count() > 0;
    const auto in = pathFromText(file);
    const auto out = pathFromText(args->output);
    // renderWav takes no rate, so it serves only WAV at kOutputRate; FLAC or another rate goes
    // through renderAudio.
    const bool plainWav =
        player::formatForPath(out) == player::AudioFormat::Wav && args->rate == player::kOutputRate;
    // --start can come first because its exclusions rule out --stems and --rate. With --stems, out
    // is made from an empty name and is not used.
    const std::size_t frames = args->start ? player::renderWavFrom(in, options, *args->start, out, progress)
                               : toStems
                                   ? player::renderStems(in, options, pathFromText(args->stems), progress)
                               : plainWav ? player::renderWav(in, options, out, progress)
                                          : player::renderAudio(in, options, out, args->rate, progress);
    // Ends the line that the carriage returns kept rewriting, so the report below starts on its
    // own.
    if (showProgress) std::fprintf(stderr, "\n");
    std::cout << "wrote " << frames << " frames to " << terminalText(toStems ? args->stems : args->output)
              << "\n";
    return 0;
  };
}

}  // namespace kantelo::cli
