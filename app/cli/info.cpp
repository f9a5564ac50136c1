// kantelo-cli info (not written yet).
#include "subcommands.h"

namespace kantelo::cli {

Runner addInfo(CLI::App&) {
  return [] { return 2; };
}

}  // namespace kantelo::cli
