// Options that more than one subcommand takes. Their help and their messages are plain words: a
// value the option does not take is named with what it takes instead, never in the option
// library's own notation.
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/display_text.h"
#include "control/main_commands.h"
#include "spc/echo_clear.h"
#include "subcommands.h"

namespace kantelo::cli {

namespace {

// "auto|yes|no"
std::string echoClearChoices(std::string_view between) {
  std::string text;
  for (const EchoClearName& n : kEchoClearNames)
    text += (text.empty() ? "" : std::string(between)) + std::string(n.name);
  return text;
}

// "L,R,EL,ER": four slider values, each -1 (no override) or 0 up to the main window's slider.
std::optional<VolumeSliders> parseVolumes(const std::string& text) {
  VolumeSliders sliders{};
  std::istringstream in(text);
  for (std::size_t i = 0; i < sliders.size(); ++i) {
    std::string item;
    if (!std::getline(in, item, ',') || item.empty()) return std::nullopt;
    std::size_t used = 0;
    try {
      sliders[i] = std::stoi(item, &used);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (used != item.size() || sliders[i] < -1 || sliders[i] > kVolumeSliders[i].maximum) return std::nullopt;
  }
  std::string rest;
  if (std::getline(in, rest)) return std::nullopt;
  return sliders;
}

}  // namespace

void addEchoClearOption(CLI::App& sub, EchoClear& mode) {
  sub.add_option_function<std::string>(
         "--echo-clear", [&mode](const std::string& text) { mode = *echoClearNamed(text); },
         "Clear the echo region: no (default), yes or auto (when FLG allows echo writes)")
      ->type_name(echoClearChoices("|"))
      ->check(CLI::Validator(
          [](std::string& text) {
            return echoClearNamed(text) ? std::string()
                                        : "\"" + text + "\" is not one of " + echoClearChoices(", ");
          },
          ""));
}

void addVolumesOption(CLI::App& sub, VolumeSliders& sliders) {
  sub.add_option_function<std::string>(
         "--volumes", [&sliders](const std::string& text) { sliders = *parseVolumes(text); },
         "Volume overrides L,R,EL,ER as the main window's sliders set them: -1 keeps the file's value, "
         "else 0-127 (echo left 0-128)")
      ->type_name("L,R,EL,ER")
      ->check(CLI::Validator(
          [](std::string& text) {
            return parseVolumes(text) ? std::string()
                                      : "\"" + text + "\": expected L,R,EL,ER, each -1 or 0-127 (EL 0-128)";
          },
          ""));
}

CLI::Validator secondsValidator(double maximum, double minimum) {
  return CLI::Validator(
      [minimum, maximum](const std::string& text) {
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value)) return "\"" + text + "\" is not a number of seconds";
        // Written so that NaN fails too: every comparison with it is false.
        if (!(value >= minimum && value <= maximum))
          return text + " is outside " + std::to_string(static_cast<int>(minimum)) + " to " +
                 std::to_string(static_cast<int>(maximum)) + " seconds";
        return std::string();
      },
      "");
}

void printError(const std::string& file, const KanteloError& e) {
  std::cerr << terminalText(file) << ": " << e.number() << " - " << terminalText(e.description()) << "\n";
}

}  // namespace kantelo::cli
