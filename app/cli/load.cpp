// kantelo-cli load (not written yet).
#include "subcommands.h"

namespace kantelo::cli {

Runner addLoad(CLI::App&) {
  return [] { return 2; };
}

}  // namespace kantelo::cli
