/*
 * Fades a song's end by two routes. FadeOut scales samples itself, carrying position_ from block
 * to block, so blocks must come in song order unless seek intervenes; fadeAtEnd only hands frame
 * counts to a port that is also an ApuInspector.
 */
#include "player/fade.h"

#include "player/recording.h"
#include "port/apu_inspector.h"

#include <algorithm>
#include <cmath>

namespace kantelo::player {

FadeOut FadeOut::forSeconds(double lengthSeconds, double fadeSeconds, int rate) {
  const auto frames = [rate](double s) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, s) * rate));
  };
  return FadeOut(frames(lengthSeconds), frames(fadeSeconds));
}

// With start 100 and length 4, frames 100 to 103 keep 3/4, 2/4, 1/4 and 0. With length 0 the
// second test takes every frame from start_ on, so the last line never sees an empty fade.
std::uint64_t FadeOut::gainNumerator(std::size_t frame) const {
  if (frame < start_) return gainDenominator();
  if (frame >= endFrame()) return 0;
  // Frame k of the fade keeps (length - 1 - k) / length: just under full at its first frame, none
  // at its last, one step less at each frame between.
  return length_ - 1 - (frame - start_);
}

void FadeOut::apply(std::span<std::int16_t> stereo) {
  const std::uint64_t whole = gainDenominator();
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2, ++position_) {
    const std::uint64_t gain = gainNumerator(position_);
    if (gain == whole) continue;
    for (std::size_t c = 0; c < 2; ++c)
      stereo[i + c] =
          static_cast<std::int16_t>(static_cast<std::int64_t>(stereo[i + c]) *
                                    static_cast<std::int64_t>(gain) / static_cast<std::int64_t>(whole));
  }
}

void fadeAtEnd(ApuPortLibrary& port, double lengthSeconds, double fadeSeconds) {
  auto* inspector = dynamic_cast<ApuInspector*>(&port);
  if (!inspector) return;
  const auto frames = [](double seconds) {
    // The upper bound keeps the cast within a 32-bit int.
    return static_cast<int>(std::clamp(std::round(seconds * kOutputRate), 0.0, 2.0e9));
  };
  inspector->setFade(frames(lengthSeconds), frames(fadeSeconds));
}

}  // namespace kantelo::player
