// Options that more than one subcommand takes.
#include <map>
#include <string>

#include "spc/echo_clear.h"
#include "subcommands.h"

namespace kantelo::cli {

// Lets the parser turn a name from kEchoClearNames into its number and store it in mode, which
// therefore has to outlive the parse.
void addEchoClearOption(CLI::App& sub, std::int32_t& mode) {
  std::map<std::string, std::int32_t> names;
  for (const EchoClearName& n : kEchoClearNames) names.emplace(n.name, n.mode);
  sub.add_option("--echo-clear", mode,
                 "Clear the echo region: no (default), yes or auto (when FLG allows echo writes)")
      ->transform(CLI::CheckedTransformer(names));
}

}  // namespace kantelo::cli
