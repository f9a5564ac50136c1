#pragma once
// The byte-rate meter: every 100 ms it takes the bytes counted since its last tick as one sample
// and shows the sum of the last ten samples, nominally the bytes of the last second.

#include <array>
#include <cstdint>
#include <string>

namespace kantelo {

class RateMeter {
 public:
  // One tick: the counter becomes the newest sample and is cleared; returns the text for
  // txtReadSpeed ("1024 B/s").
  std::string tick(std::int32_t& transferCounter);

 private:
  // Index 0 the oldest sample. 32-bit, so a burst above 32767 bytes per tick shows its true count.
  std::array<std::int32_t, 10> iRateHistory_{};
};

}  // namespace kantelo
