// Reset, a recorded state, side-effect-free reads, the S-DSP's sample clock, and the slow paths of
// a run.
#include "emu/apu_bus.h"

#include <algorithm>

namespace kantelo::emu {

void ApuBus::reset() {
  io_ = IoRegisters{};
  // The divider sets a timer's rate and is no register, so it outlives the reset.
  for (Timer& t : timers_) t = Timer{.divider = t.divider};
  restartClocks(cycles_);
  writeControl(kControlAtReset);
  dsp_.reset();
}

void ApuBus::load(const BusState& state) {
  ram_ = state.ram;
  io_ = state.io;
  for (std::size_t i = 0; i < timers_.size(); ++i) {
    Timer& t = timers_[i];
    t = Timer{.divider = t.divider,
              .enabled = ((io_.control >> i) & 1) != 0,
              .target = state.timerTargets[i],
              .stage2 = 0,
              .counter = static_cast<std::uint8_t>(state.timerCounters[i] & 0x0F)};
  }
  dsp_.load(state.dsp);
  // Has to follow the rebuilding of the timers, which leaves their ticksSeen at its default.
  restartClocks(cycles_);
}

void ApuBus::restartClocks(std::uint64_t at) {
  cycles_ = at;
  // Ticks up to at count as seen already: at 1000, divider 7 gives 7 and divider 4 gives 62.
  for (Timer& t : timers_) t.ticksSeen = at >> t.divider;
  dspCycles_ = at;
  sampleAt_ = at + kCyclesPerSample;
}

std::uint8_t ApuBus::peek(std::uint16_t address) const {
  if ((address & 0xFFF0) == 0x00F0) return peekIo(address & 0x0F);
  if (address >= kBootRomBase && romEnabled()) return kBootRom[address - kBootRomBase];
  return ram_[address];
}

void ApuBus::setOutput(std::int16_t* stereo, std::size_t frames) {
  dsp_.setOutput(stereo, frames);
}

std::uint8_t ApuBus::read(std::uint16_t address) {
  // The temporary bus stores the advanced clock back, and makes a sample that has come due, when
  // it is destroyed at the end of the statement.
  return watched() ? WatchedApuBusRun(*this).read(address) : ApuBusRun(*this).read(address);
}

void ApuBus::write(std::uint16_t address, std::uint8_t value) {
  // The guard looks at reads, so a write takes the plain bus even while watched.
  ApuBusRun(*this).write(address, value);
}

void ApuBus::idle() {
  ApuBusRun(*this).idle();
}

void ApuBus::runDsp(std::uint64_t to) {
  dsp_.run(static_cast<int>(to - dspCycles_));
  dspCycles_ = to;
}

template <bool Watched>
std::uint8_t BasicApuBusRun<Watched>::slowRead(ApuBus& bus, std::uint16_t address, std::int64_t rel) {
  if constexpr (Watched)
    if (bus.soundless_->covers(address)) [[unlikely]]
      bus.soundless_->trip();
  if ((address & 0xFFF0) != 0x00F0) return bus.peek(address);  // the boot ROM or the RAM under it
  // readIo takes the time from cycles_, which stays behind during a run, so the clock is stored
  // first.
  bus.cycles_ = clock(bus, rel);
  return bus.readIo(address & 0x0F);
}

template <bool Watched>
void BasicApuBusRun<Watched>::writeIo(ApuBus& bus, std::uint16_t address, std::uint8_t value,
                                      std::int64_t rel) {
  bus.cycles_ = clock(bus, rel);
  bus.writeIo(address & 0x0F, value);
}

template <bool Watched>
void BasicApuBusRun<Watched>::produceSamples(ApuBus& bus, std::uint64_t cycles) {
  bus.cycles_ = cycles;
  // Needs cycles at or past sampleAt_, or the unsigned difference wraps. With sampleAt_ 64 and
  // cycles 130, due is 128 and the next sample comes at 160.
  const std::uint64_t due = bus.sampleAt_ + (cycles - bus.sampleAt_) / kCyclesPerSample * kCyclesPerSample;
  bus.syncDspTo(due);
  bus.sampleAt_ = due + kCyclesPerSample;
}

template <bool Watched>
std::int64_t BasicApuBusRun<Watched>::reachDeadline(ApuBus& bus, std::int64_t rel, std::uint64_t end) {
  const std::uint64_t cycles = clock(bus, rel);
  if (cycles >= bus.sampleAt_) produceSamples(bus, cycles);
  // rel is 0 or more here, which tells continueTo to stop.
  if (cycles >= end) return rel;
  bus.runDeadline_ = std::min(bus.sampleAt_, end);
  // The deadline has moved, so rel is rebased to keep their sum the same clock: cycles 130 with
  // the deadline at 160 gives -30.
  return static_cast<std::int64_t>(cycles - bus.runDeadline_);
}

// The header declares both kinds extern, so their out-of-line members are instantiated here.
template class BasicApuBusRun<false>;
template class BasicApuBusRun<true>;

}  // namespace kantelo::emu
