#pragma once
// The envelope and noise rates: one global counter and, for each of the 32 rates, a period and a
// phase offset. An event at rate r happens on the samples where the counter, offset, is a whole
// multiple of the period; rate 0 never fires, rate 31 fires on every sample.

#include <array>
#include <cstdint>

namespace kantelo::emu {

enum class EnvMode : std::uint8_t { Release, Attack, Decay, Sustain };

// The counter counts down through this range, a multiple of every period below.
inline constexpr int kCounterRange = 2048 * 5 * 3;

inline constexpr std::array<std::uint16_t, 32> kRatePeriods = {kCounterRange + 1,  // never fires
                                                               2048,
                                                               1536,
                                                               1280,
                                                               1024,
                                                               768,
                                                               640,
                                                               512,
                                                               384,
                                                               320,
                                                               256,
                                                               192,
                                                               160,
                                                               128,
                                                               96,
                                                               80,
                                                               64,
                                                               48,
                                                               40,
                                                               32,
                                                               24,
                                                               20,
                                                               16,
                                                               12,
                                                               10,
                                                               8,
                                                               6,
                                                               5,
                                                               4,
                                                               3,
                                                               2,
                                                               1};

inline constexpr std::array<std::uint16_t, 32> kRateOffsets = {
    1, 0,    1040, 536, 0,    1040, 536, 0,    1040, 536, 0,    1040, 536, 0,    1040, 536,
    0, 1040, 536,  0,   1040, 536,  0,   1040, 536,  0,   1040, 536,  0,   1040, 0,    0};

// True on the samples where an event at this rate (0-31) happens.
inline bool rateFires(int counter, int rate) {
  return (static_cast<unsigned>(counter) + kRateOffsets[rate]) % kRatePeriods[rate] == 0;
}

// For each counter value, the rates (bit r for rate r) that fire on that sample: one look-up a
// sample instead of a division per voice.
inline const std::array<std::uint32_t, kCounterRange>& firingRates() {
  static const auto table = [] {
    // Each rate fires on every period-th counter value from its first: stepping through those
    // alone keeps the start-up cost small.
    std::array<std::uint32_t, kCounterRange> t{};
    for (int rate = 0; rate < 32; ++rate) {
      const int period = kRatePeriods[rate];
      for (int c = (period - kRateOffsets[rate] % period) % period; c < kCounterRange; c += period)
        t[static_cast<std::size_t>(c)] |= 1u << rate;
    }
    return t;
  }();
  return table;
}

// One step of the counter, taken once per sample.
inline int nextCounter(int counter) {
  return counter == 0 ? kCounterRange - 1 : counter - 1;
}

}  // namespace kantelo::emu
