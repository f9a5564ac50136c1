// The I/O page $F0-$FF as the SPC700 sees it.
#include "emu/apu_bus.h"

namespace kantelo::emu {

// Registers the chip changes itself are brought up to date first, since peekIo only looks at what
// is already there.
std::uint8_t ApuBus::readOtherIo(std::uint8_t reg) {
  if (reg == 0x03 && Dsp::changesByItself(io_.dspAddress)) {
    if (soundless_) soundless_->trip();
    syncDsp();
  }
  return peekIo(reg);
}

std::uint8_t ApuBus::peekIo(std::uint8_t reg) const {
  switch (reg) {
    case 0x02:
      return io_.dspAddress;
    case 0x03:  // addresses $80-$FF read the registers $00-$7F
      return dsp_.read(io_.dspAddress & 0x7F);
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      // Reads take the input latches and writes fill the output ones, so the CPU does not read
      // back what it wrote to a port.
      return io_.input[reg - 0x04];
    case 0x08:
    case 0x09:
      return io_.aux[reg - 0x08];
    case 0x0D:
    case 0x0E:
    case 0x0F:
      // Worked out for the present cycle in a const function, so looking does not clear the
      // counter.
      return timers_[reg - 0x0D].at(cycles_).counter;
    default:  // TEST, CONTROL and the timer targets are write-only and read 0
      return 0;
  }
}

void ApuBus::writeIo(std::uint8_t reg, std::uint8_t value) {
  switch (reg) {
    case 0x00:
      io_.test = value;
      break;
    case 0x01:
      writeControl(value);
      break;
    case 0x02:
      io_.dspAddress = value;
      break;
    case 0x03:
      writeDspData(value);
      break;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      io_.output[reg - 0x04] = value;
      break;
    case 0x08:
    case 0x09:
      io_.aux[reg - 0x08] = value;
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      timers_[reg - 0x0A].setTarget(value, cycles_);
      break;
    default:  // the timer counters are read-only
      break;
  }
}

void ApuBus::writeDspData(std::uint8_t value) {
  if (dsp_.writeChangesNothing(io_.dspAddress, value)) return;  // addresses $80-$FF are read-only
  // Samples due before this write must still use the old value, so the DSP catches up first.
  syncDsp();
  dsp_.write(io_.dspAddress, value);
  // Follows the write because the guard takes the new FLG, ESA or EDL from the registers.
  if (soundless_ && SoundlessGuard::watches(io_.dspAddress)) soundless_->seen(dsp_.registers());
  if (dspWriteLog_) [[unlikely]]
    dspWriteLog_->push_back({cycles_, io_.dspAddress, value});
}

void ApuBus::writeControl(std::uint8_t value) {
  io_.control = value;
  // Bit i switches timer i: $05 turns timers 0 and 2 on and timer 1 off.
  for (unsigned i = 0; i < timers_.size(); ++i) timers_[i].setEnabled((value >> i) & 1, cycles_);
  if (value & kControlClearPorts01) io_.input[0] = io_.input[1] = 0;
  if (value & kControlClearPorts23) io_.input[2] = io_.input[3] = 0;
}

}  // namespace kantelo::emu
