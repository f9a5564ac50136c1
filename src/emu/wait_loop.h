#pragma once
// Songs spend much of their time in wait loops: a few instructions that poll a timer counter or a
// port until it changes, such as `-: MOV Y,$FD / BEQ -`. As long as what such a loop polls stays
// the same, each round of it is the one before again: the same instructions, the same bus cycles,
// the same values. The run loop records one round on WaitLoopRecorder and then lets the clock pass
// over the rounds that are bound to repeat it, instead of running them.
//
// A round is bound to repeat when
//  - it ends at the PC it began at, every register as it was (Apu::passWaitLoop checks this);
//  - it changes nothing: each write stores the byte that is there already, none goes to the I/O
//    page (those have effects whatever the value);
//  - what it reads stays: RAM, which the CPU does not change (above) and the S-DSP changes only by
//    its echo writes, so no byte of the round may lie where those can reach; the ports, which the
//    host writes only between two runs; the plain I/O registers; and the timer counters, for as
//    long as they read 0. A read of the S-DSP's registers ($F3) can see them change, and ends the
//    recording.
// The S-DSP's samples that come due meanwhile are made as usual: it reads RAM that the CPU does not
// change, and the CPU does not touch its registers.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "emu/apu_bus.h"

namespace kantelo::emu {

// The SPC700's bus for the round being recorded: each cycle goes to the run's bus as usual, and
// the recorder notes whether the round can repeat and what it touched.
class WaitLoopRecorder {
 public:
  explicit WaitLoopRecorder(ApuBusRun& bus) : bus_(bus) {}

  std::uint8_t read(std::uint16_t address) {
    const std::uint8_t value = bus_.read(address);
    if ((address & 0xFFF0) != 0x00F0) {
      touch(address);
    } else if ((address & 0x0F) == 0x03) {
      repeats_ = false;
    } else if ((address & 0x0F) >= 0x0D) {
      const unsigned timer = (address & 0x0F) - 0x0Du;
      if (value != 0) repeats_ = false;
      timerReadAt_[timer] = bus_.cycles();
      timersRead_ |= 1u << timer;
    }
    return value;
  }
  void write(std::uint16_t address, std::uint8_t value) {
    if ((address & 0xFFF0) == 0x00F0 || bus_.bus().ram[address] != value) repeats_ = false;
    touch(address);
    bus_.write(address, value);
  }
  void idle() { bus_.idle(); }

  // So far, nothing stands against the round repeating.
  bool repeats() const { return repeats_; }
  // Of the rounds of length cycles that follow a round just recorded, how many in a row are bound
  // to repeat it and end within room cycles.
  std::uint64_t roundsThatRepeat(std::uint64_t length, std::uint64_t room) const;

 private:
  void touch(std::uint16_t address) {
    if (touched_ == addresses_.size()) {
      repeats_ = false;
      return;
    }
    addresses_[touched_++] = address;
  }

  ApuBusRun& bus_;
  bool repeats_ = true;
  // Every address read or written outside the I/O page; left uninitialised past touched_, as a round
  // is recorded thousands of times a second.
  std::array<std::uint16_t, 64> addresses_;
  std::size_t touched_ = 0;
  unsigned timersRead_ = 0;                     // bit n: timer n's counter was read
  std::array<std::uint64_t, 3> timerReadAt_{};  // the cycle count of each counter's last read
};

}  // namespace kantelo::emu
