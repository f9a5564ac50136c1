// Reset, side-effect-free reads and the S-DSP's sample clock.
#include "emu/apu_bus.h"

namespace kantelo::emu {

void ApuBus::reset() {
  io = IoRegisters{};
  for (Timer& t : timers) t = Timer{.divider = t.divider, .ticksSeen = cycles >> t.divider};
  writeControl(kControlAtReset);
  dsp.reset();
  dspCycles = cycles;
  untilSample = kCyclesPerSample;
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

void ApuBus::runDsp(std::uint64_t to) {
  dsp.run(static_cast<int>(to - dspCycles));
  dspCycles = to;
}

}  // namespace kantelo::emu
