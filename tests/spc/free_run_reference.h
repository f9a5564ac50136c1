#pragma once
// The free-run search written out plainly, one pass per fill value: the yardstick FindFreeRun must
// agree with (tests) and beat (benchmark).

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kantelo::testing {

inline std::optional<std::int32_t> referenceFreeRun(const std::array<std::uint8_t, 65536>& RAM,
                                                    std::int32_t EchoStart, std::int32_t EchoSize,
                                                    std::span<const std::int32_t> reserved = {}) {
  for (int v = 255; v >= 0; --v) {
    int count = 0;
    for (std::int32_t a = 65471; a >= 256; --a) {
      const bool isReserved = std::find(reserved.begin(), reserved.end(), a) != reserved.end();
      if (isReserved || (EchoStart <= a && a < std::int64_t{EchoStart} + EchoSize)) {
        count = 0;
      } else if (RAM[a] == v) {
        if (++count == 77) return a;
      } else {
        count = 0;
      }
    }
  }
  return std::nullopt;
}

}  // namespace kantelo::testing
