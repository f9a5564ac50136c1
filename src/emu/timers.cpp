// Stages 2 and 3 of the timers, advanced in one step over any number of stage-1 ticks.
#include "emu/timer.h"

namespace kantelo::emu {

// Stage 2 meets the target only by counting up to it; from at or above it, it wraps through 0 first.
unsigned Timer::ticksToTarget() const {
  const unsigned period = target == 0 ? 256u : target;
  return stage2 < period ? period - stage2 : 256u - stage2 + period;
}

void Timer::advance(std::uint64_t ticks) {
  const unsigned period = target == 0 ? 256u : target;
  const unsigned toTarget = ticksToTarget();
  if (ticks < toTarget) {
    stage2 = static_cast<std::uint8_t>(stage2 + ticks);
    return;
  }
  ticks -= toTarget;
  counter = static_cast<std::uint8_t>((counter + 1 + ticks / period) & 0x0F);
  stage2 = static_cast<std::uint8_t>(ticks % period);
}

void Timer::catchUp(std::uint64_t ticks) {
  if (enabled) advance(ticks - ticksSeen);
  ticksSeen = ticks;
}

void Timer::setEnabled(bool on, std::uint64_t cycles) {
  sync(cycles);
  if (on && !enabled) stage2 = counter = 0;
  enabled = on;
}

void Timer::setTarget(std::uint8_t value, std::uint64_t cycles) {
  sync(cycles);
  target = value;
}

Timer Timer::at(std::uint64_t cycles) const {
  Timer t = *this;
  t.sync(cycles);
  return t;
}

std::uint64_t Timer::firstCountAt() const {
  if (!enabled) return UINT64_MAX;
  return (ticksSeen + ticksToTarget()) << divider;
}

}  // namespace kantelo::emu
