// kantelo-cli render: an SPC file's song from the virtual APU into a WAV file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "base/text_format.h"
#include "player/recording.h"
#include "render_batch.h"
#include "short_file.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "subcommands.h"
#include "terminal.h"

namespace kantelo::cli {

namespace {
constexpr double kMaxSeconds = 3600.0;
}  // namespace

Runner addRender(CLI::App& app) {
  struct Args {
    std::vector<std::string> files;
    std::string output;
    unsigned jobs = 0;
    double seconds = 10.0;
    std::int32_t echoClear = kEchoClearNo;
    bool direct = false;
  };
  auto args = std::make_shared<Args>();
  CLI::App* sub = app.add_subcommand(
      "render", "Record the song of an SPC file from the virtual APU, from the moment it resumes, as a WAV");
  sub->add_option("FILE", args->files, "SPC file; or several, folders of them and archives")->required();
  sub->add_option(
         "-o,--output", args->output,
         "WAV file to write (32 kHz, stereo, 16-bit); for several songs, the folder their files go to")
      ->required();
  CLI::Option* seconds = sub->add_option("--seconds", args->seconds,
                                         "Seconds to record (0-3600), with no fade (default: the tagged "
                                         "length and fade, the fade applied; 10 s "
                                         "for a song with no tagged length)")
                             ->check(secondsValidator(kMaxSeconds));
  addEchoClearOption(*sub, args->echoClear);
  sub->add_flag("--direct", args->direct,
                "Put the file's state straight into the APU instead of uploading it");
  sub->add_option("--jobs", args->jobs, "Songs rendered at once, for several, 1-64 (default: one per core)")
      ->check(CLI::Range(1u, 64u));
  return [args, seconds] {
    // One song's options, alone or in a batch; readLength gives its tagged length.
    const auto optionsFor = [&](const auto& readLength) {
      player::RenderOptions options;
      options.seconds = args->seconds;
      options.echoClear = args->echoClear;
      options.direct = args->direct;
      if (seconds->count() == 0) {
        const SongLength length = readLength();
        // Held to what --seconds allows: a tag's loop count can claim days.
        if (length.known()) {
          options.seconds = std::min(length.totalSeconds(), kMaxSeconds);
          options.fadeSeconds = std::min(length.fadeSeconds, options.seconds);
        }
      }
      return options;
    };
    if (isRenderBatch(args->files, args->output))
      return renderBatch(args->files, args->output, args->jobs, [&](const player::PlaylistEntry& song) {
        return optionsFor([&] { return song.length; });
      });
    const std::string& file = args->files.front();
    // A file that cannot be opened is named; what goes wrong later is the render's own message.
    try {
      const SpcFile input{pathFromText(file)};
    } catch (const KanteloError& e) {
      printError(file, e);
      return 1;
    }
    const player::RenderOptions options = optionsFor([&] { return ReadSongLength(pathFromText(file)); });
    player::RenderProgress progress;
    const bool showProgress = isTerminal(stderr);
    if (showProgress) {
      progress = [](std::size_t done, std::size_t total) {
        std::fprintf(stderr, "\rrendering %5.1f%%",
                     total ? 100.0 * static_cast<double>(done) / total : 100.0);
        std::fflush(stderr);
      };
    }
    if (const auto notice = shortFileNotice(file)) std::cerr << terminalText(*notice) << "\n";
    const std::size_t frames =
        player::renderWav(pathFromText(file), options, pathFromText(args->output), progress);
    if (showProgress) std::fprintf(stderr, "\n");
    std::cout << "wrote " << frames << " frames to " << terminalText(args->output) << "\n";
    return 0;
  };
}

}  // namespace kantelo::cli
