// Reset, side-effect-free reads and the S-DSP's sample clock.
#include "emu/apu_bus.h"

namespace kantelo::emu {

void ApuBus::reset() {
  io = IoRegisters{};
  for (Timer& t : timers) t = Timer{.divider = t.divider, .ticksSeen = cycles >> t.divider};
  writeControl(kControlAtReset);
  dsp.reset();
}

std::uint8_t ApuBus::peek(std::uint16_t address) const {
  if ((address & 0xFFF0) == 0x00F0) return peekIo(address & 0x0F);
  if (address >= kBootRomBase && romEnabled()) return kBootRom[address - kBootRomBase];
  return ram[address];
}

void ApuBus::setOutput(std::int16_t* stereo, std::size_t frames) {
  out = stereo;
  outCapacity = stereo ? frames : 0;
  outFrames = 0;
}

void ApuBus::produceSample() {
  untilSample = kCyclesPerSample;
  std::int16_t left = 0;
  std::int16_t right = 0;
  dsp.runSample(left, right);
  if (outFrames < outCapacity) {
    out[2 * outFrames] = left;
    out[2 * outFrames + 1] = right;
    ++outFrames;
  }
}

}  // namespace kantelo::emu
