#pragma once
// Everything of the APU that the SPC700 reaches over its bus: the 64 KiB of RAM, the I/O page at
// $F0-$FF (with the four ports, the timers and the S-DSP's address/data pair), and our boot ROM
// over $FFC0-$FFFF. Each bus call is one SPC700 cycle: it advances the clock that drives the timers
// and the S-DSP's 32 kHz sample output.
//
// Two classes. ApuBus holds the state and is the bus between two runs, one cycle a call, for the
// APU and the tests. ApuBusRun is the bus for the length of a run of the CPU: the fast path, which
// keeps the clock in a machine register (see there).
//
// The S-DSP is caught up lazily, in ApuBus:
//
//   Invariant of the lazy catch-up: every access of the CPU to an S-DSP register reads and does
//   what it would with the S-DSP run clock by clock beside the CPU. The S-DSP runs only where an
//   access could tell: up to the CPU's cycle before a read of a register it changes itself
//   (Dsp::changesByItself) and before a write that changes something (Dsp::writeChangesNothing),
//   up to the start of a sample before a read of a register it says holds through the sample
//   (Dsp::holdsThroughSample, dspRegisterAt), and otherwise on in whole samples as they come due
//   (at the end of the instruction in which they do, see ApuBusRun). So it trails the CPU by less
//   than a sample, and reads RAM as it stands when it runs: a CPU write less than a sample before
//   that reaches it at an earlier clock of its schedule than on the chip, the model's one liberty.
//   Contract: tests/dsp/lazy_catch_up_test.cpp, LazyCatchUpContract.*: the three answers of the
//   DSP's against the DSP run on clock by clock, wherever it stands in a busy scene.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "emu/boot_rom.h"
#include "emu/dsp.h"
#include "emu/soundless_guard.h"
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
  std::uint8_t dspAddress = 0;             // $F2, 8 bits ($80-$FF read $00-$7F, and write nothing)
  std::array<std::uint8_t, 4> input{};     // $F4-$F7 as the CPU reads them: the host writes them
  std::array<std::uint8_t, 4> output{};    // $F4-$F7 as the host reads them: the CPU writes them
  std::array<std::uint8_t, 2> aux{};       // $F8/$F9: two plain registers
};

// A write of the CPU to an S-DSP register that changes something (see Dsp::writeChangesNothing), at
// the cycle it was made: the stream a loop search reads the song's notes from.
struct DspWrite {
  std::uint64_t cycle;
  std::uint8_t address, value;
};

// A recorded state of the bus, in the bus's own terms: what ApuBus::load puts in place
// (loadState in state.h makes one from a snapshot's layout).
struct BusState {
  std::array<std::uint8_t, 0x10000> ram{};      // the true RAM: under the boot ROM and at $F0-$FF too
  IoRegisters io;                               // CONTROL's port-clear strobes do not act: input as given
  std::array<std::uint8_t, 3> timerTargets{};   // $FA-$FC, 8 bits
  std::array<std::uint8_t, 3> timerCounters{};  // $FD-$FF, 4 bits; each timer runs as CONTROL says
  std::array<std::uint8_t, 128> dsp{};          // the S-DSP's registers; its inner state starts cleared
};

class ApuBus {
 public:
  ApuBus() = default;              // power-on: RAM zero-filled, the rest at its reset values, cycle 0
  ApuBus(const ApuBus&) = delete;  // the S-DSP holds a pointer into ram_
  ApuBus& operator=(const ApuBus&) = delete;

  // apu_bus.cpp: reset, a recorded state, the clocks.
  // The reset line: I/O registers, timers and the S-DSP take their reset values; RAM is kept.
  void reset();
  // Puts a recorded state in place: RAM, the I/O registers, each timer with its target and counter
  // and stage 2 at 0, the S-DSP's registers with its inner state cleared; then every clock restarts
  // at the current cycle count (restartClocks).
  void load(const BusState& state);
  // Sets the cycle count to at, with the timers' dividers and the S-DSP's schedule starting afresh
  // there: its next sample is made a whole sample later.
  void restartClocks(std::uint64_t at);

  // apu_bus.cpp: the SPC700's bus, one cycle a call, for callers outside a run (see ApuBusRun).
  std::uint8_t read(std::uint16_t address);
  void write(std::uint16_t address, std::uint8_t value);
  void idle();

  // The host side of the four ports.
  std::uint8_t readPort(int port) const { return io_.output[static_cast<std::size_t>(port & 3)]; }
  void writePort(int port, std::uint8_t value) { io_.input[static_cast<std::size_t>(port & 3)] = value; }

  // apu_bus.cpp: the S-DSP's output. Up to frames stereo frames are stored at stereo (left, right,
  // ...), and any beyond are dropped. nullptr drops all.
  void setOutput(std::int16_t* stereo, std::size_t frames);
  std::size_t outFrames() const { return dsp_.outputCount(); }  // frames stored since setOutput
  // Runs the S-DSP up to the cycle count, which the lazy catch-up leaves up to a sample behind.
  void syncDsp() { syncDspTo(cycles_); }

  // Inspection.
  std::uint64_t cycles() const { return cycles_; }  // SPC700 cycles since power-on
  // The true RAM: the bytes under the boot ROM and at $F0-$FF as last written. Loaders and tests
  // write it directly between runs.
  std::array<std::uint8_t, 0x10000>& ram() { return ram_; }
  const std::array<std::uint8_t, 0x10000>& ram() const { return ram_; }
  // What the CPU would read at address now, without a cycle and without clearing a timer counter.
  std::uint8_t peek(std::uint16_t address) const;
  const IoRegisters& io() const { return io_; }
  Timer timer(int index) const { return timers_[static_cast<std::size_t>(index)].at(cycles_); }
  const Dsp& dsp() const { return dsp_; }  // as far as it has been run (see syncDsp)
  void setOutputMute(std::uint8_t voices) { dsp_.setOutputMute(voices); }
  // Every DSP register write that changes something from now on is appended to log; nullptr
  // stops it. Writes that change something are few (a song's notes and volumes), and already
  // leave the fast path to bring the S-DSP up to date.
  void setDspWriteLog(std::vector<DspWrite>* log) { dspWriteLog_ = log; }
  void setStemOutput(std::vector<Dsp::StemFrame>* frames) { dsp_.setStemOutput(frames); }
  // A run without sound (Dsp::setSoundless) from the state as it stands, watched by the guard
  // (soundless_guard.h) with reads from watchFrom on looked at; soundlessTripped says when the CPU
  // has read what only sound changes, or the echo has moved where reads are not looked at, and
  // soundlessWatchFrom where a new run would have to look from.
  void setSoundless(bool on, std::uint16_t watchFrom = kBootRomBase) {
    dsp_.setSoundless(on);
    soundless_ = on ? std::make_unique<SoundlessGuard>(dsp_.registers(), watchFrom) : nullptr;
    plainReads_ = static_cast<std::uint16_t>((on ? soundless_->readsPlainBelow() : kBootRomBase) - 0x0100);
  }
  // Whether a run needs the bus that looks at reads for the guard (WatchedApuBusRun).
  bool watched() const { return soundless_ != nullptr; }
  bool soundlessTripped() const { return soundless_ && soundless_->tripped(); }
  std::uint16_t soundlessWatchFrom() const { return soundless_ ? soundless_->watchFrom() : kBootRomBase; }
  // Every field of other's (the S-DSP as Dsp::copyStateFrom, the write log kept): see Apu::copyStateFrom.
  void copyStateFrom(const ApuBus& other) {
    ram_ = other.ram_;
    io_ = other.io_;
    timers_ = other.timers_;
    dsp_.copyStateFrom(other.dsp_);
    cycles_ = other.cycles_;
    sampleAt_ = other.sampleAt_;
    dspCycles_ = other.dspCycles_;
    runDeadline_ = other.runDeadline_;
    stepRequested_ = other.stepRequested_;
  }
  // Moves every count of cycles on by delta, a whole number of the slowest divider's 128 cycles so
  // that no clock's phase changes: the same machine, later on the cycle count.
  void shiftClock(std::uint64_t delta) {
    cycles_ += delta;
    sampleAt_ += delta;
    dspCycles_ += delta;
    runDeadline_ += delta;
    for (Timer& t : timers_) t.ticksSeen += delta >> t.divider;
  }

 private:
  // The bus of a run works on the fields themselves: it is this bus with the clock in a register.
  template <bool Watched>
  friend class BasicApuBusRun;
  // The wait loop's recorder sits on the bus of a run (wait_loop.h) and asks the timers and the
  // S-DSP how long the round it recorded repeats, running the S-DSP to the cycles it asks about.
  template <class RunBus>
  friend class WaitLoopRecorder;

  bool romEnabled() const { return (io_.control & kControlRomEnable) != 0; }

  // io.cpp: the registers at $F0 + reg. Songs poll the timer counters and the ports in tight loops:
  // those reads stay inline.
  std::uint8_t readIo(std::uint8_t reg) {
    if (reg >= 0x0D) return timers_[reg - 0x0D].readCounter(cycles_);
    if (reg - 0x04u < io_.input.size()) return io_.input[reg - 0x04u];
    return readOtherIo(reg);
  }
  std::uint8_t readOtherIo(std::uint8_t reg);
  std::uint8_t peekIo(std::uint8_t reg) const;
  void writeIo(std::uint8_t reg, std::uint8_t value);
  // Out of line, so that writeIo's one-store cases (the ports, $F2) save no registers first.
  [[gnu::noinline]] void writeControl(std::uint8_t value);
  [[gnu::noinline]] void writeDspData(std::uint8_t value);

  // The lazy catch-up (see the invariant at the top); runDsp in apu_bus.cpp.
  void syncDspTo(std::uint64_t to) {  // nothing when the S-DSP is there already
    if (to > dspCycles_) runDsp(to);
  }
  // What the S-DSP register at address will read at cycle at (not before the cycle the S-DSP has
  // been run up to), with the S-DSP run no further than at: in whole samples to the start of at's
  // sample, and on to at itself only where the register may change within that sample.
  std::uint8_t dspRegisterAt(std::uint64_t at, std::uint8_t address) {
    const auto clock = static_cast<std::uint64_t>(dsp_.clockInSample());
    syncDspTo(at - (at - (dspCycles_ - clock)) % kCyclesPerSample);
    if (dsp_.clockInSample() != 0 || !dsp_.holdsThroughSample(address)) syncDspTo(at);
    return dsp_.read(address);
  }
  void runDsp(std::uint64_t to);

  std::array<std::uint8_t, 0x10000> ram_{};  // the true RAM, also the bytes under the boot ROM
  IoRegisters io_;                           // $F0-$F9
  // $FA-$FF: timers 0 and 1 counting at 8 kHz, timer 2 at 64 kHz, each brought up to date lazily.
  std::array<Timer, 3> timers_{Timer{.divider = 7}, Timer{.divider = 7}, Timer{.divider = 4}};
  Dsp dsp_{ram_.data()};                       // run up to dspCycles_
  std::uint64_t cycles_ = 0;                   // SPC700 cycles since power-on
  std::uint64_t sampleAt_ = kCyclesPerSample;  // the cycle count at which the S-DSP's next sample is made
  std::uint64_t dspCycles_ = 0;                // the cycle count the S-DSP has been run up to
  std::uint64_t runDeadline_ = 0;  // in a run (ApuBusRun): where it stops next, for a sample or its end
  bool stepRequested_ = false;     // by ApuBusRun::continueRunTo, for Spc700::run to return
  std::vector<DspWrite>* dspWriteLog_ = nullptr;  // setDspWriteLog
  std::unique_ptr<SoundlessGuard> soundless_;     // setSoundless: while on
  // The reads above page 0 that need no look (BasicApuBusRun::read): up to the boot ROM, or to the
  // soundless guard's bound.
  std::uint16_t plainReads_ = kBootRomBase - 0x0100;
};

// The SPC700's bus for the length of a run: the fast path of the bus, beside ApuBus's one cycle
// a call. The CPU's byte stores into RAM could, as far as the compiler knows, change any field of
// ApuBus, so a clock kept there would be reloaded and stored around every cycle. The clock of a
// run lives here instead, in an object the run loop holds by value and whose address never
// escapes: it stays in a machine register, and reaches the ApuBus with every call that reads it
// (the I/O page, the timers, the S-DSP) and when the run ends.
//
//   Invariants of the run's bus:
//   - A cycle is one increment of rel_, the clock less the nearer of the next sample and the end
//     of the run; between two instructions continueTo tests it against 0 alone.
//   - The S-DSP's sample that comes due inside an instruction is made when the instruction ends
//     (or earlier, by an access to its registers): the S-DSP runs up to the same clock, it only
//     sees the RAM a few cycles later, within the 32 cycles its reads already trail the CPU by.
//   - Plain fetches (fetchPlain, see PlainFetchBus in spc700.h) read RAM without a look at the
//     I/O page or the boot ROM. The run fetches so only from where runsPlainFrom(pc) holds, asked
//     where it starts, after each jump and at each deadline; code that does not jump stays in
//     plain RAM from there up to the next deadline (see kPlainRunMargin). Elsewhere the run
//     returns for Apu to step the instruction on ApuBus's checked path.
//   Contract: tests/emu/run_loop_test.cpp, RunLoopContract.*: a song run at once against runs of
//   every length and the instruction hook's single steps, and code in the direct page, against
//   the boot ROM and climbing into it, against single steps with every fetch checked.
//
// Two kinds, from one source: ApuBusRun for playback, and WatchedApuBusRun for a run without sound,
// whose reads above the guard's bound go to the guard as well (ApuBus::setSoundless). A run takes
// the one ApuBus::watched() says: playback pays nothing for the guard, not even a compare with a
// bound that is no longer a constant.
template <bool Watched>
class BasicApuBusRun {
 public:
  explicit BasicApuBusRun(ApuBus& bus) : bus_(bus) {
    bus.runDeadline_ = bus.cycles_;
    if constexpr (Watched) plainBound_ = bus.plainReads_;
  }
  ~BasicApuBusRun() {
    const std::uint64_t now = cycles();
    if (now >= bus_.sampleAt_) produceSamples(bus_, now);
    bus_.cycles_ = now;
  }
  BasicApuBusRun(const BasicApuBusRun&) = delete;
  BasicApuBusRun& operator=(const BasicApuBusRun&) = delete;

  // Reads of $F0-$FF see the registers, not RAM. Writes always reach RAM as well, also at $F0-$FF
  // and under the boot ROM.
  [[gnu::always_inline]] std::uint8_t read(std::uint16_t address) {
    ++rel_;
    // One compare for the many reads between the I/O page and the boot ROM's range (or the guard's
    // bound), one more for the direct page below the I/O page.
    if (static_cast<std::uint16_t>(address - 0x0100) < plainReads() || address < 0x00F0) [[likely]]
      return bus_.ram_[address];
    return slowRead(bus_, address, rel_);
  }
  [[gnu::always_inline]] void write(std::uint16_t address, std::uint8_t value) {
    ++rel_;
    bus_.ram_[address] = value;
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
    return bus_.ram_[address];
  }
  // As continueTo, between two instructions of Spc700::run, which stops where pc is stopPc (see
  // Apu::runTo). At a deadline it also asks where the code is, and stops it with a step request
  // where it is no longer sure to run on in plain RAM.
  [[gnu::always_inline]] bool continueRunTo(std::uint64_t end, std::uint16_t pc, std::uint32_t stopPc) {
    if (rel_ < 0) [[likely]]
      return pc != stopPc;
    if (!continueTo(end) || pc == stopPc) return false;
    if (runsPlainFrom(pc)) return true;
    bus_.stepRequested_ = true;
    return false;
  }
  bool takeStepRequest() {
    const bool requested = bus_.stepRequested_;
    bus_.stepRequested_ = false;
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
    return bus.runDeadline_ + static_cast<std::uint64_t>(rel);
  }
  // The paths off the fast one, out of line (apu_bus.cpp), each given the clock as rel_ holds it.
  // Inline at every bus access of every opcode they made the run loop twice the size, and the
  // instruction cache missed twice as often.
  //   slowRead:       a read outside plain RAM: the I/O page, the boot ROM's range (and, watched,
  //                   what lies above the guard's bound).
  //   writeIo:        the I/O page's part of a write.
  //   produceSamples: every sample due by cycles, in one run of the S-DSP (after a wait loop was
  //                   passed over, that is many), and when the next one comes due.
  //   reachDeadline:  the work at the deadline; the new rel_, negative if the run goes on.
  static std::uint8_t slowRead(ApuBus& bus, std::uint16_t address, std::int64_t rel);
  static void writeIo(ApuBus& bus, std::uint16_t address, std::uint8_t value, std::int64_t rel);
  static void produceSamples(ApuBus& bus, std::uint64_t cycles);
  static std::int64_t reachDeadline(ApuBus& bus, std::int64_t rel, std::uint64_t end);

  ApuBus& bus_;
  // The clock as the cycle count less bus_.runDeadline_, the nearer of the next sample and the
  // end of the run: one register, counting up to 0, in place of a clock and a deadline.
  std::int64_t rel_ = 0;
  // The end of read's plain RAM above page 1, less 0x100. Watched, it is the guard's bound, fixed
  // for the run and copied here, where it stays in a register as the clock does (bus_'s copy would
  // be loaded again after every store of the CPU).
  struct NoBound {};
  [[no_unique_address]] std::conditional_t<Watched, std::uint16_t, NoBound> plainBound_;
  std::uint16_t plainReads() const {
    if constexpr (Watched)
      return plainBound_;
    else
      return kBootRomBase - 0x0100;
  }
};

using ApuBusRun = BasicApuBusRun<false>;
using WatchedApuBusRun = BasicApuBusRun<true>;
extern template class BasicApuBusRun<false>;
extern template class BasicApuBusRun<true>;

}  // namespace kantelo::emu
