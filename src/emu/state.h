#pragma once
// The APU's whole state as a snapshot records it, taken from the APU and put back into it (no
// upload through the boot ROM). Reading and writing snapshot files is the player's part.

#include <array>
#include <cstdint>

#include "emu/apu.h"

namespace kantelo::emu {

struct ApuState {
  Spc700Regs regs{};
  // RAM as the snapshot records it: $F0-$FF hold the I/O registers as the CPU would read them,
  // except the write-only ones, which hold their last value: $F0, $F1 and the timer targets $FA-$FC.
  std::array<std::uint8_t, 0x10000> ram{};
  std::array<std::uint8_t, 128> dsp{};
  std::array<std::uint8_t, 64> extraRam{};  // the RAM under the boot ROM, $FFC0-$FFFF
};

// The state now. ram is the true RAM (the bytes under the boot ROM, not the ROM), with the I/O page
// as above: $F4-$F7 the input ports, $FD-$FF the timer counters (not cleared by looking).
ApuState captureState(const Apu& apu);

// Puts state into the APU as the hardware would hold it: registers (a halted CPU wakes), RAM (with
// the extra RAM under the boot ROM when CONTROL enables the ROM), DSP registers, and the I/O page
// from RAM $F0-$FF: CONTROL's timer and ROM bits, DSP address, input ports, $F8/$F9, timer targets
// and counters. The output ports read 0 and the timers' inner stages start at 0; the S-DSP
// resumes from its registers with its inner state cleared, at the first clock of a sample.
void loadState(Apu& apu, const ApuState& state);

}  // namespace kantelo::emu
