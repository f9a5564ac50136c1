/*
 * Measures seconds since each object's own construction, so two clocks' readings aren't
 * comparable.
 */
#include "base/clock.h"

namespace kantelo {

double SteadyClock::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace kantelo
