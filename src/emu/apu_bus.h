#pragma once
// Everything of the APU that the SPC700 reaches over its bus: the 64 KiB of RAM, the I/O page at
// $F0-$FF (with the four ports, the timers and the S-DSP's address/data pair), and our boot ROM
// over $FFC0-$FFFF. Each bus call is one SPC700 cycle: it advances the clock that drives the timers
// and the S-DSP's 32 kHz sample output. read, write and idle stay inline: they run about 200 million
// times a second when audio is rendered. The CPU runs on ApuBusRun, which keeps the clock in locals.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "emu/boot_rom.h"
#include "emu/dsp.h"
#include "emu/timer.h"

namespace kantelo::emu {

inline constexpr std::uint32_t kSpc700ClockHz = 1'024'000;
inline constexpr std::uint32_t kCyclesPerSample = 32;  // the S-DSP's 32 kHz output

// CONTROL ($F1) bits beside the three timer enables (bits 0-2).
inline constexpr std::uint8_t kControlClearPorts01 = 0x10;  // strobe: input ports 0 and 1 := 0
inline constexpr std::uint8_t kControlClearPorts23 = 0x20;  // strobe: input ports 2 and 3 := 0
inline constexpr std::uint8_t kControlRomEnable = 0x80;     // boot ROM over $FFC0-$FFFF for reads
// The value a reset gives CONTROL: boot ROM on, input ports cleared, timers off.
inline constexpr std::uint8_t kControlAtReset =
    kControlRomEnable | kControlClearPorts23 | kControlClearPorts01;

// The I/O registers of $F0-$FF apart from the timers.
struct IoRegisters {
  std::uint8_t test = 0x0A;                // $F0 TEST as last written; its test modes are not modelled
  std::uint8_t control = kControlAtReset;  // $F1 CONTROL as last written
  std::uint8_t dspAddress = 0;             // $F2
  std::array<std::uint8_t, 4> input{};     // $F4-$F7 as the CPU reads them: the host writes them
  std::array<std::uint8_t, 4> output{};    // $F4-$F7 as the host reads them: the CPU writes them
  std::array<std::uint8_t, 2> aux{};       // $F8/$F9: two plain registers
};

struct ApuBus {
  ApuBus() = default;
  ApuBus(const ApuBus&) = delete;  // the S-DSP holds a pointer into ram
  ApuBus& operator=(const ApuBus&) = delete;

  // The SPC700's bus, one cycle a call, for callers outside a run (see ApuBusRun).
  std::uint8_t read(std::uint16_t address);
  void write(std::uint16_t address, std::uint8_t value);
  void idle();

  bool romEnabled() const { return (io.control & kControlRomEnable) != 0; }

  // apu_bus.cpp
  // The reset line: I/O registers, timers and the S-DSP take their reset values; RAM is kept.
  void reset();
  // Sets the cycle count to at, with the timers' dividers and the S-DSP's schedule starting afresh
  // there: its next sample is made a whole sample later.
  void restartClocks(std::uint64_t at);
  // What the CPU would read at address now, without a cycle and without clearing a timer counter.
  std::uint8_t peek(std::uint16_t address) const;
  // Where the S-DSP's stereo frames go: up to frames of them are stored at stereo (left, right, ...),
  // and any beyond are dropped. nullptr drops all.
  void setOutput(std::int16_t* stereo, std::size_t frames);

  // io.cpp: the registers at $F0 + reg. Songs poll the timer counters and the ports in tight loops:
  // those reads stay inline.
  std::uint8_t readIo(std::uint8_t reg) {
    if (reg >= 0x0D) return timers[reg - 0x0D].readCounter(cycles);
    if (reg - 0x04u < io.input.size()) return io.input[reg - 0x04u];
    return readOtherIo(reg);
  }
  std::uint8_t readOtherIo(std::uint8_t reg);
  std::uint8_t peekIo(std::uint8_t reg) const;
  void writeIo(std::uint8_t reg, std::uint8_t value);
  void writeControl(std::uint8_t value);

  std::array<std::uint8_t, 0x10000> ram{};  // the true RAM, also the bytes under the boot ROM
  IoRegisters io;
  std::array<Timer, 3> timers{Timer{.divider = 7}, Timer{.divider = 7}, Timer{.divider = 4}};
  Dsp dsp{ram.data()};
  std::uint64_t cycles = 0;                   // SPC700 cycles since power-on
  std::uint64_t sampleAt = kCyclesPerSample;  // the cycle count at which the S-DSP's next sample is made
  std::uint64_t dspCycles = 0;                // the cycle count the S-DSP has been run up to
  std::uint64_t runDeadline = 0;  // in a run (ApuBusRun): where it stops next, for a sample or its end
  bool stepRequested = false;     // by ApuBusRun::continueRunTo, for Spc700::run to return

  std::size_t outFrames() const { return dsp.outputCount(); }  // frames stored since setOutput
  // Runs the S-DSP up to now: before each of its register accesses whose outcome depends on where
  // it is (a read of a register it changes itself, a write that changes something), so that it
  // sees them at the clock of its 32-clock schedule where they happen, and once a sample in between.
  void syncDsp() { syncDspTo(cycles); }
  void syncDspTo(std::uint64_t to) {  // nothing when the S-DSP is there already
    if (to > dspCycles) runDsp(to);
  }
  // What the S-DSP register at address will read at cycle at (not before the cycle the S-DSP has
  // been run up to), with the S-DSP run no further than at: in whole samples to the start of at's
  // sample, and on to at itself only where the register may change within that sample.
  std::uint8_t dspRegisterAt(std::uint64_t at, std::uint8_t address) {
    syncDspTo(at - (at - (dspCycles - static_cast<std::uint64_t>(dsp.clockInSample()))) % kCyclesPerSample);
    if (dsp.clockInSample() != 0 || !dsp.holdsThroughSample(address)) syncDspTo(at);
    return dsp.read(address);
  }

 private:
  void runDsp(std::uint64_t to);  // apu_bus.cpp
};

// The SPC700's bus for the length of a run. The CPU's byte stores into RAM could, as far as the
// compiler knows, change any field of ApuBus, so a clock kept there would be reloaded and stored
// around every cycle. The clock of a run lives here instead, in an object the run loop holds by
// value and whose address never escapes: it stays in a machine register, and reaches the ApuBus
// with every call that reads it (the I/O page, the timers, the S-DSP) and when the run ends.
//
// A cycle is then one increment. The S-DSP's sample that comes due inside an instruction is made
// when the instruction ends (or earlier, by an access to its registers): the S-DSP runs up to the
// same clock, it only sees the RAM a few cycles later, within the 32 cycles its reads already trail
// the CPU by.
class ApuBusRun {
 public:
  explicit ApuBusRun(ApuBus& bus) : bus_(bus) { bus.runDeadline = bus.cycles; }
  ~ApuBusRun() {
    const std::uint64_t now = cycles();
    if (now >= bus_.sampleAt) produceSamples(bus_, now);
    bus_.cycles = now;
  }
  ApuBusRun(const ApuBusRun&) = delete;
  ApuBusRun& operator=(const ApuBusRun&) = delete;

  // Reads of $F0-$FF see the registers, not RAM. Writes always reach RAM as well, also at $F0-$FF
  // and under the boot ROM.
  [[gnu::always_inline]] std::uint8_t read(std::uint16_t address) {
    ++rel_;
    // One compare for the many reads between the I/O page and the boot ROM's range, one more for
    // the direct page below the I/O page.
    if (static_cast<std::uint16_t>(address - 0x0100) < kBootRomBase - 0x0100 || address < 0x00F0) [[likely]]
      return bus_.ram[address];
    return slowRead(bus_, address, rel_);
  }
  [[gnu::always_inline]] void write(std::uint16_t address, std::uint8_t value) {
    ++rel_;
    bus_.ram[address] = value;
    if ((address & 0xFFF0) == 0x00F0) [[unlikely]]
      writeIo(bus_, address, value, rel_);
  }
  [[gnu::always_inline]] void idle() { ++rel_; }
  // Plain fetches for Spc700::run (see PlainFetchBus): RAM between the I/O page and the boot ROM's
  // range is plain. From pc at most kPlainRunMargin short of the boot ROM, code that does not jump
  // stays in it until the next deadline: that is never more than a sample's 32 cycles ahead, no
  // instruction fetches more bytes than it takes cycles, and the last one to start before the
  // deadline fetches 3 bytes at most.
  static constexpr std::uint16_t kPlainRunMargin = 0x40;
  static_assert(kPlainRunMargin >= kCyclesPerSample + 3);
  static bool runsPlainFrom(std::uint16_t pc) {
    return static_cast<std::uint16_t>(pc - 0x0100) <= kBootRomBase - kPlainRunMargin - 0x0100;
  }
  [[gnu::always_inline]] std::uint8_t fetchPlain(std::uint16_t address) {
    ++rel_;
    return bus_.ram[address];
  }
  // As continueTo, between two instructions of Spc700::run, which stops where pc is stopPc (see
  // Apu::runTo). At a deadline it also asks where the code is, and stops it with a step request
  // where it is no longer sure to run on in plain RAM.
  [[gnu::always_inline]] bool continueRunTo(std::uint64_t end, std::uint16_t pc, std::uint32_t stopPc) {
    if (rel_ < 0) [[likely]]
      return pc != stopPc;
    if (!continueTo(end) || pc == stopPc) return false;
    if (runsPlainFrom(pc)) return true;
    bus_.stepRequested = true;
    return false;
  }
  bool takeStepRequest() {
    const bool requested = bus_.stepRequested;
    bus_.stepRequested = false;
    return requested;
  }

  // Between two instructions of a run up to the cycle count end: whether the run goes on, with
  // the samples that have come due made. One test in most calls, of the clock against the nearer
  // of the next sample and end.
  [[gnu::always_inline]] bool continueTo(std::uint64_t end) {
    if (rel_ < 0) [[likely]]
      return true;
    rel_ = reachDeadline(bus_, rel_, end);
    return rel_ < 0;
  }
  // Lets cycles pass between two instructions with no bus activity, as a CPU stepping through a
  // wait loop that changes nothing would (see wait_loop.h): the S-DSP's samples come due on the way.
  void pass(std::uint64_t cycles) { rel_ += static_cast<std::int64_t>(cycles); }
  std::uint64_t cycles() const { return clock(bus_, rel_); }
  ApuBus& bus() { return bus_; }

 private:
  // The cycle count for rel, a value of rel_.
  static std::uint64_t clock(const ApuBus& bus, std::int64_t rel) {
    return bus.runDeadline + static_cast<std::uint64_t>(rel);
  }
  // The paths off the fast one, out of line (apu_bus.cpp), each given the clock as rel_ holds it.
  // Inline at every bus access of every opcode they made the run loop twice the size, and the
  // instruction cache missed twice as often.
  //   slowRead:       a read outside plain RAM: the I/O page, the boot ROM's range.
  //   writeIo:        the I/O page's part of a write.
  //   produceSamples: every sample due by cycles, in one run of the S-DSP (after a wait loop was
  //                   passed over, that is many), and when the next one comes due.
  //   reachDeadline:  the work at the deadline; the new rel_, negative if the run goes on.
  static std::uint8_t slowRead(ApuBus& bus, std::uint16_t address, std::int64_t rel);
  static void writeIo(ApuBus& bus, std::uint16_t address, std::uint8_t value, std::int64_t rel);
  static void produceSamples(ApuBus& bus, std::uint64_t cycles);
  static std::int64_t reachDeadline(ApuBus& bus, std::int64_t rel, std::uint64_t end);

  ApuBus& bus_;
  // The clock as the cycle count less bus_.runDeadline, the nearer of the next sample and the
  // end of the run: one register, counting up to 0, in place of a clock and a deadline.
  std::int64_t rel_ = 0;
};

}  // namespace kantelo::emu
