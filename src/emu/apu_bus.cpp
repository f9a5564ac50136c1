// Reset, side-effect-free reads, the S-DSP's sample clock, and the slow paths of a run.
#include "emu/apu_bus.h"

#include <algorithm>

namespace kantelo::emu {

void ApuBus::reset() {
  io = IoRegisters{};
  for (Timer& t : timers) t = Timer{.divider = t.divider};
  restartClocks(cycles);
  writeControl(kControlAtReset);
  dsp.reset();
}

void ApuBus::restartClocks(std::uint64_t at) {
  cycles = at;
  for (Timer& t : timers) t.ticksSeen = at >> t.divider;
  dspCycles = at;
  sampleAt = at + kCyclesPerSample;
}

std::uint8_t ApuBus::peek(std::uint16_t address) const {
  if ((address & 0xFFF0) == 0x00F0) return peekIo(address & 0x0F);
  if (address >= kBootRomBase && romEnabled()) return kBootRom[address - kBootRomBase];
  return ram[address];
}

void ApuBus::setOutput(std::int16_t* stereo, std::size_t frames) {
  dsp.setOutput(stereo, frames);
}

std::uint8_t ApuBus::read(std::uint16_t address) {
  return ApuBusRun(*this).read(address);
}

void ApuBus::write(std::uint16_t address, std::uint8_t value) {
  ApuBusRun(*this).write(address, value);
}

void ApuBus::idle() {
  ApuBusRun(*this).idle();
}

std::uint8_t ApuBusRun::slowRead(ApuBus& bus, std::uint16_t address, std::int64_t rel) {
  if ((address & 0xFFF0) != 0x00F0) return bus.peek(address);  // the boot ROM or the RAM under it
  bus.cycles = clock(bus, rel);
  return bus.readIo(address & 0x0F);
}

void ApuBusRun::writeIo(ApuBus& bus, std::uint16_t address, std::uint8_t value, std::int64_t rel) {
  bus.cycles = clock(bus, rel);
  bus.writeIo(address & 0x0F, value);
}

void ApuBusRun::produceSamples(ApuBus& bus, std::uint64_t cycles) {
  bus.cycles = cycles;
  const std::uint64_t due = bus.sampleAt + (cycles - bus.sampleAt) / kCyclesPerSample * kCyclesPerSample;
  bus.syncDspTo(due);
  bus.sampleAt = due + kCyclesPerSample;
}

std::int64_t ApuBusRun::reachDeadline(ApuBus& bus, std::int64_t rel, std::uint64_t end) {
  const std::uint64_t cycles = clock(bus, rel);
  if (cycles >= bus.sampleAt) produceSamples(bus, cycles);
  if (cycles >= end) return rel;
  bus.runDeadline = std::min(bus.sampleAt, end);
  return static_cast<std::int64_t>(cycles - bus.runDeadline);
}

void ApuBus::runDsp(std::uint64_t to) {
  dsp.run(static_cast<int>(to - dspCycles));
  dspCycles = to;
}

}  // namespace kantelo::emu
