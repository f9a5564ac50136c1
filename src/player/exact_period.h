#pragma once
// Where a looping song's whole machine comes back to a state it was in: the exact period, a whole
// number of musical loops (BRR and interpolation phases may need several to line up again). Found
// by running the song from the file's state: the state just after the intro is held, and around
// each whole number of loops after it the machine is compared with it every 128 cycles (the timers'
// phase must match too); a match is confirmed by rendering on from both for a while, bit for bit.

#include <cstdint>
#include <optional>
#include <span>

#include "spc/echo_clear.h"

namespace kantelo::player {

struct ExactPeriod {
  double seconds = 0.0;  // the period
  double from = 0.0;     // the state at this time recurs at from + seconds
};

// Seconds rendered from both states to confirm a match.
inline constexpr double kExactConfirmSeconds = 2.0;

std::optional<ExactPeriod> findExactPeriod(std::span<const std::uint8_t> file, EchoClear echoClear,
                                           double introSeconds, double loopSeconds, double maxSeconds);

}  // namespace kantelo::player
