// kantelo-cli render: an SPC file's song from the virtual APU into a WAV file.
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "player/recording.h"
#include "subcommands.h"

namespace kantelo::cli {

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
  sub->add_option("--seconds", args->seconds, "Seconds to record (default 10)")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The range check lets NaN through (every comparison with it is false).
            double value = 0;
            if (!CLI::detail::lexical_cast(text, value) || !(value >= 0.0 && value <= 3600.0))
              return std::string("Value " + text + " not in range [0 - 3600]");
            return std::string();
          },
          "NUMBER in [0 - 3600]"));
  addEchoClearOption(*sub, args->echoClear);
  sub->add_flag("--direct", args->direct,
                "Put the file's state straight into the APU instead of uploading it");
  return [args] {
    player::RenderOptions options;
    options.seconds = args->seconds;
    options.echoClear = args->echoClear;
    options.direct = args->direct;
    const std::size_t frames = player::renderWav(args->file, options, args->output);
    std::cout << "wrote " << frames << " frames to " << args->output << "\n";
    return 0;
  };
}

}  // namespace kantelo::cli
