#pragma once
// One of the APU's three timers, in three stages:
//   1. a divider of the 1.024 MHz SPC700 clock that always runs: by 128 for timers 0 and 1 (8 kHz),
//      by 16 for timer 2 (64 kHz); nothing resets it, so its phase follows the cycle count;
//   2. an 8-bit up-counter, stepped by stage 1 while the timer is enabled; when it reaches the target
//      ($FA-$FC) it restarts at 0 and steps stage 3. Target 0 therefore means 256 (the counter wraps
//      to 0), and a target set below the counter's value is reached only after the counter wraps;
//   3. a 4-bit up-counter, read at $FD-$FF, which the read clears.
// Switching a timer on (CONTROL bit 0-2 from 0 to 1) clears stages 2 and 3; writing 1 to a running
// timer changes nothing; switching it off freezes both stages.
//
// Stages 2 and 3 are brought up to date lazily from the cycle count, only when the CPU reads or
// changes the timer, so the per-cycle cost of the timers is nil.

#include <cstdint>

namespace kantelo::emu {

struct Timer {
  std::uint8_t divider = 7;     // stage 1 divides the SPC700 clock by 1 << divider
  bool enabled = false;         // CONTROL bit 0, 1 or 2
  std::uint8_t target = 0;      // 8 bits, 0 counts as 256
  std::uint8_t stage2 = 0;      // 8 bits
  std::uint8_t counter = 0;     // 4 bits
  std::uint64_t ticksSeen = 0;  // stage-1 ticks (cycles >> divider) accounted for in stages 2 and 3

  // Songs poll the counters in tight loops, mostly between two stage-1 ticks: those reads stay inline.
  void sync(std::uint64_t cycles) {
    const std::uint64_t ticks = cycles >> divider;
    if (ticks != ticksSeen) catchUp(ticks);
  }
  std::uint8_t readCounter(std::uint64_t cycles) {  // the 4-bit count, which the read clears
    sync(cycles);
    const std::uint8_t value = counter;
    counter = 0;
    return value;
  }

  // timers.cpp
  void setEnabled(bool on, std::uint64_t cycles);
  void setTarget(std::uint8_t value, std::uint64_t cycles);
  // The state at cycles without changing this one (for inspection).
  Timer at(std::uint64_t cycles) const;
  // While the counter reads 0: the first cycle count at which it no longer would (UINT64_MAX while
  // the timer is off). Counted from the state as last brought up to date, so the caller syncs the
  // timer to the current cycle first (a counter read does).
  std::uint64_t firstCountAt() const;

 private:
  void catchUp(std::uint64_t ticks);  // to ticks stage-1 ticks, from ticksSeen
  unsigned ticksToTarget() const;     // stage-1 ticks until stage 2 next meets the target
  void advance(std::uint64_t ticks);
};

}  // namespace kantelo::emu
