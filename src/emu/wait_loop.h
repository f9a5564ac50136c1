#pragma once
// Songs spend much of their time in wait loops: a few instructions that poll a timer counter or a
// port until it changes, such as `-: MOV Y,$FD / BEQ -`. As long as what such a loop polls stays
// the same, each round of it is the one before again: the same instructions, the same bus cycles,
// the same values. The run loop (Apu::passWaitLoop) records one round on WaitLoopRecorder and then
// lets the clock pass over the rounds that are bound to repeat it, instead of running them.
//
//   Invariant of the wait-loop path: the clock passes over a round only where running it would
//   leave everything as it was but the clock, and what the timers and the S-DSP do with time:
//   every register, every byte of RAM and I/O, and the same round again to follow.
//   Contract: tests/emu/wait_loop_test.cpp, WaitLoopContract.*: loops polling timers, ports,
//   the echo buffer, ENDX and ENVX, a loop that is none and one that ends in SLEEP, each run
//   with the path and stepped through with the instruction hook, in runs of many lengths.
//
// A round is bound to repeat when
//  - it ends at the PC it began at, every register as it was (Apu::passWaitLoop checks this);
//  - it changes nothing: each write stores the byte that is there already, and the only I/O
//    registers it writes are the S-DSP's address ($F2), the output ports and the S-DSP registers
//    with the value they hold (see Dsp::writeChangesNothing; the others have effects whatever
//    the value);
//  - what it reads stays: RAM, which the CPU does not change (above) and the S-DSP changes only by
//    its echo writes, so no byte of the round may lie where those can reach; the ports, which the
//    host writes only between two runs; the plain I/O registers; the timer counters, for as long as
//    they read 0; the S-DSP registers only the CPU changes; and one S-DSP register that the S-DSP
//    changes itself (ENDX, say), read through $F3, for as long as it holds the value the round
//    read: that one is checked round by round, with the S-DSP run up to the cycle of each read
//    (or only to the start of its sample, where the register cannot change within the sample).
// The S-DSP's samples that come due meanwhile are made as usual: it reads RAM that the CPU does not
// change, and the CPU writes none of its registers with a new value.
//
// The check of a round's S-DSP read runs the S-DSP up to that read, a few cycles past the end of
// the round before. Where the check fails, the CPU resumes at the start of that round; it runs the
// same instructions up to the read, none of which touches the S-DSP, so the S-DSP being ahead
// changes nothing, and the read then sees the value it would have seen. Only rounds that end before
// the run does are checked, so the CPU always catches up with the S-DSP before the run ends.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "emu/apu_bus.h"

namespace kantelo::emu {

// The SPC700's bus for the round being recorded: each cycle goes to the run's bus as usual, and
// the recorder notes whether the round can repeat and what it touched. RunBus is the run's bus
// (ApuBusRun or WatchedApuBusRun).
template <class RunBus>
class WaitLoopRecorder {
 public:
  explicit WaitLoopRecorder(RunBus& bus) : bus_(bus) {}

  std::uint8_t read(std::uint16_t address) {
    const std::uint8_t value = bus_.read(address);
    if ((address & 0xFFF0) != 0x00F0) {
      touch(address);
    } else if ((address & 0x0F) == 0x03 && Dsp::changesByItself(bus_.bus().io_.dspAddress)) {
      if (dspReads_++ > 0) repeats_ = false;
      dspReadAt_ = bus_.cycles();
      dspRegister_ = bus_.bus().io_.dspAddress & 0x7F;
      dspValue_ = value;
    } else if ((address & 0x0F) >= 0x0D) {
      const unsigned timer = (address & 0x0F) - 0x0Du;
      if (value != 0) repeats_ = false;
      timerReadAt_[timer] = bus_.cycles();
      timersRead_ |= 1u << timer;
    }
    return value;
  }
  void write(std::uint16_t address, std::uint8_t value) {
    if (bus_.bus().ram_[address] != value ||
        ((address & 0xFFF0) == 0x00F0 && !ioHolds(address & 0x0F, value)))
      repeats_ = false;
    touch(address);
    bus_.write(address, value);
  }
  void idle() { bus_.idle(); }

  // So far, nothing stands against the round repeating.
  bool repeats() const { return repeats_; }
  // Of the rounds of length cycles that follow a round just recorded, how many in a row are bound
  // to repeat it and end within room cycles. Runs the S-DSP on where the round read one of its
  // registers.
  std::uint64_t roundsThatRepeat(std::uint64_t length, std::uint64_t room);

 private:
  // Whether writing value to the I/O register $F0 + reg is bound to leave everything as it is.
  bool ioHolds(unsigned reg, std::uint8_t value) const {
    const IoRegisters& io = bus_.bus().io_;
    if (reg == 0x02) return io.dspAddress == value;
    if (reg == 0x03) return bus_.bus().dsp_.writeChangesNothing(io.dspAddress, value);
    if (reg - 0x04u < io.output.size()) return io.output[reg - 0x04u] == value;
    return false;
  }
  void touch(std::uint16_t address) {
    if (touched_ == addresses_.size()) {
      repeats_ = false;
      return;
    }
    addresses_[touched_++] = address;
  }

  RunBus& bus_;
  bool repeats_ = true;
  // Every address read or written outside the I/O page; left uninitialised past touched_, as a round
  // is recorded thousands of times a second.
  std::array<std::uint16_t, 128> addresses_;
  std::size_t touched_ = 0;
  unsigned timersRead_ = 0;                      // bit n: timer n's counter was read
  std::array<std::uint64_t, 3> timerReadAt_{};   // the cycle count of each counter's last read
  int dspReads_ = 0;                             // reads of $F3
  std::uint64_t dspReadAt_ = 0;                  // the cycle count of the one read of $F3
  std::uint8_t dspRegister_ = 0, dspValue_ = 0;  // the S-DSP register it read and the value
};

}  // namespace kantelo::emu
