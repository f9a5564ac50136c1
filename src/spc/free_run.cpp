#include "spc/free_run.h"

#include <algorithm>
#include <vector>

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
                                        std::int32_t EchoSize, std::span<const std::int32_t> reserved) {
  std::array<std::int32_t, 256> found;
  found.fill(-1);
  // The echo region and the reserved addresses split the range into parts; no run crosses one.
  struct Gap {
    std::int64_t first, last;  // inclusive
  };
  std::vector<Gap> gaps{{EchoStart, std::int64_t{EchoStart} + EchoSize - 1}};
  for (std::int32_t r : reserved) gaps.push_back({r, r});
  std::sort(gaps.begin(), gaps.end(), [](const Gap& x, const Gap& y) { return x.first < y.first; });
  std::vector<Gap> merged;
  for (const Gap& g : gaps) {
    if (!merged.empty() && g.first <= merged.back().last + 1)
      merged.back().last = std::max(merged.back().last, g.last);
    else
      merged.push_back(g);
  }
  // Going down from the top: each part lies between two gaps.
  std::int64_t top = kRunTop;
  for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
    const Gap& g = *it;
    if (g.last < top)
      scanDown(RAM, static_cast<std::int32_t>(top),
               static_cast<std::int32_t>(std::max<std::int64_t>(g.last + 1, kRunBottom)), found);
    top = std::min(top, g.first - 1);
    if (top < kRunBottom) break;
  }
  if (top >= kRunBottom) scanDown(RAM, static_cast<std::int32_t>(top), kRunBottom, found);
  for (std::int32_t v = 255; v >= 0; --v)
    if (found[v] >= 0) return found[v];
  return std::nullopt;
}

}  // namespace kantelo
