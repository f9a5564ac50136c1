// The I/O page $F0-$FF as the SPC700 sees it.
#include "emu/apu_bus.h"

namespace kantelo::emu {

std::uint8_t ApuBus::readOtherIo(std::uint8_t reg) {
  if (reg == 0x03 && Dsp::changesByItself(io.dspAddress)) syncDsp();
  return peekIo(reg);
}

std::uint8_t ApuBus::peekIo(std::uint8_t reg) const {
  switch (reg) {
    case 0x02:
      return io.dspAddress;
    case 0x03:  // addresses $80-$FF read the registers $00-$7F
      return dsp.read(io.dspAddress & 0x7F);
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      return io.input[reg - 0x04];
    case 0x08:
    case 0x09:
      return io.aux[reg - 0x08];
    case 0x0D:
    case 0x0E:
    case 0x0F:
      return timers[reg - 0x0D].at(cycles).counter;
    default:  // TEST, CONTROL and the timer targets are write-only and read 0
      return 0;
  }
}

void ApuBus::writeIo(std::uint8_t reg, std::uint8_t value) {
  switch (reg) {
    case 0x00:
      io.test = value;
      break;
    case 0x01:
      writeControl(value);
      break;
    case 0x02:
      io.dspAddress = value;
      break;
    case 0x03:  // addresses $80-$FF are read-only
      if (!dsp.writeChangesNothing(io.dspAddress, value)) {
        syncDsp();
        dsp.write(io.dspAddress, value);
      }
      break;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      io.output[reg - 0x04] = value;
      break;
    case 0x08:
    case 0x09:
      io.aux[reg - 0x08] = value;
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      timers[reg - 0x0A].setTarget(value, cycles);
      break;
    default:  // the timer counters are read-only
      break;
  }
}

void ApuBus::writeControl(std::uint8_t value) {
  io.control = value;
  for (unsigned i = 0; i < timers.size(); ++i) timers[i].setEnabled((value >> i) & 1, cycles);
  if (value & kControlClearPorts01) io.input[0] = io.input[1] = 0;
  if (value & kControlClearPorts23) io.input[2] = io.input[3] = 0;
}

}  // namespace kantelo::emu
