#include "spc/free_run.h"

#include <algorithm>

namespace kantelo {

namespace {

// For each fill value, the lowest address of the first run of that value met going down from top
// to bottom (inclusive, both outside the echo region); -1 where none was met yet. The first one met
// going down is the topmost, the one the search by fill value would take.
void scanDown(const std::array<std::uint8_t, 65536>& RAM, std::int32_t top, std::int32_t bottom,
              std::array<std::int32_t, 256>& found) {
  std::int32_t length = 0;
  std::uint8_t value = 0;
  for (std::int32_t a = top; a >= bottom; --a) {
    const std::uint8_t b = RAM[a];
    length = (length > 0 && b == value) ? length + 1 : 1;
    value = b;
    if (length == kStubLength && found[b] < 0) found[b] = a;
  }
}

}  // namespace

std::optional<std::int32_t> FindFreeRun(const std::array<std::uint8_t, 65536>& RAM, std::int32_t EchoStart,
                                        std::int32_t EchoSize) {
  std::array<std::int32_t, 256> found;
  found.fill(-1);
  // The echo region splits the range in a part above it and a part below it; no run crosses it.
  const std::int64_t echoEnd = std::int64_t{EchoStart} + EchoSize;
  scanDown(RAM, kRunTop,
           static_cast<std::int32_t>(std::clamp<std::int64_t>(echoEnd, kRunBottom, kRunTop + 1)), found);
  scanDown(RAM,
           static_cast<std::int32_t>(
               std::clamp<std::int64_t>(std::int64_t{EchoStart} - 1, kRunBottom - 1, kRunTop)),
           kRunBottom, found);
  for (std::int32_t v = 255; v >= 0; --v)
    if (found[v] >= 0) return found[v];
  return std::nullopt;
}

}  // namespace kantelo
