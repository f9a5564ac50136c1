#include "base/clock.h"

#include <thread>

namespace kantelo {

double SteadyClock::now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SteadyClock::waitUntil(double t) {
  // Sleeps overrun by up to a tick of the scheduler (a millisecond or more on Windows).
  constexpr double kSleepMargin = 0.002;
  const double ahead = t - now();
  if (ahead > kSleepMargin) std::this_thread::sleep_for(std::chrono::duration<double>(ahead - kSleepMargin));
  while (now() < t) {
  }
}

}  // namespace kantelo
