// Register file only, until the voices, envelopes and echo are modelled.
#include "emu/dsp.h"

namespace kantelo::emu {

void Dsp::reset() {
  regs_.fill(0);
}

std::uint8_t Dsp::read(std::uint8_t address) const {
  return regs_[address & 0x7F];
}

void Dsp::write(std::uint8_t address, std::uint8_t value) {
  if (address < 0x80) regs_[address] = value;
}

void Dsp::runSample(std::int16_t& left, std::int16_t& right) {
  (void)ram_;
  left = right = 0;
}

}  // namespace kantelo::emu
