// The check of every number option that takes a fraction.
#include <cstdio>
#include <string>

#include "subcommands.h"

namespace kantelo::cli {

CLI::Validator finiteRange(double min, double max) {
  char range[64];
  std::snprintf(range, sizeof range, "[%g - %g]", min, max);
  return CLI::Validator(
      [min, max, range = std::string(range)](const std::string& text) {
        // CLI::Range lets NaN through (every comparison with it is false), and inf is no length.
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value) || !(value >= min && value <= max))
          return std::string("Value " + text + " not in range " + range);
        return std::string();
      },
      std::string("NUMBER in ") + range);
}

}  // namespace kantelo::cli
