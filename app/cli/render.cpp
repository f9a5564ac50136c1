// kantelo-cli render (not written yet).
#include "subcommands.h"

namespace kantelo::cli {

Runner addRender(CLI::App&) {
  return [] { return 2; };
}

}  // namespace kantelo::cli
