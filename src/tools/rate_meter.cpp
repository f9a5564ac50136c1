/*
 * Drops the oldest sample, stores and clears the counter, and sums in 64 bits, so ten large 32-bit
 * samples cannot overflow.
 */
#include "tools/rate_meter.h"

#include <algorithm>
#include <numeric>

namespace kantelo {

std::string RateMeter::tick(std::int32_t& transferCounter) {
  std::shift_left(iRateHistory_.begin(), iRateHistory_.end(), 1);
  iRateHistory_.back() = transferCounter;
  transferCounter = 0;
  const std::int64_t sum = std::accumulate(iRateHistory_.begin(), iRateHistory_.end(), std::int64_t{0});
  return std::to_string(sum) + " B/s";
}

}  // namespace kantelo
