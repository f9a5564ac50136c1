// kantelo-cli render: an SPC file's song from the virtual APU into a WAV file.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "base/display_text.h"
#include "base/text_format.h"
#include "player/recording.h"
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
    std::string file;
    std::string output;
    double seconds = 10.0;
    std::int32_t echoClear = kEchoClearNo;
    bool direct = false;
  };
  auto args = std::make_shared<Args>();
  CLI::App* sub = app.add_subcommand(
      "render", "Record the song of an SPC file from the virtual APU, from the moment it resumes, as a WAV");
  sub->add_option("FILE", args->file, "SPC file")->required();
  sub->add_option("-o,--output", args->output, "WAV file to write (32 kHz, stereo, 16-bit)")->required();
  CLI::Option* seconds = sub->add_option("--seconds", args->seconds,
                                         "Seconds to record (0-3600), with no fade (default: the tagged "
                                         "length and fade, the fade applied; 10 s "
                                         "for a song with no tagged length)")
                             ->check(secondsValidator(kMaxSeconds));
  addEchoClearOption(*sub, args->echoClear);
  sub->add_flag("--direct", args->direct,
                "Put the file's state straight into the APU instead of uploading it");
  return [args, seconds] {
    // A file that cannot be opened is named; what goes wrong later is the render's own message.
    try {
      const SpcFile input{std::filesystem::path(args->file)};
    } catch (const KanteloError& e) {
      printError(args->file, e);
      return 1;
    }
    player::RenderOptions options;
    options.seconds = args->seconds;
    options.echoClear = args->echoClear;
    options.direct = args->direct;
    if (seconds->count() == 0) {
      const SongLength length = ReadSongLength(pathFromText(args->file));
      // Held to what --seconds allows: a tag's loop count can claim days.
      if (length.known()) {
        options.seconds = std::min(length.totalSeconds(), kMaxSeconds);
        options.fadeSeconds = std::min(length.fadeSeconds, options.seconds);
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
    if (const auto notice = shortFileNotice(args->file)) std::cerr << terminalText(*notice) << "\n";
    const std::size_t frames =
        player::renderWav(pathFromText(args->file), options, pathFromText(args->output), progress);
    if (showProgress) std::fprintf(stderr, "\n");
    std::cout << "wrote " << frames << " frames to " << terminalText(args->output) << "\n";
    return 0;
  };
}

}  // namespace kantelo::cli
