#pragma once
// The virtual APU: the SPC700 on its bus (RAM, I/O page, timers, boot ROM, S-DSP), run cycle by
// cycle. This is the machine the port library talks to, and what tests inspect.
//
// Time is counted in SPC700 cycles (1.024 MHz) and moves only when run is called (or a cpu*
// bus call): the same calls give the same state, bit for bit.
//
// Two paths run the CPU. The reference path steps one instruction a call with every fetch
// checked; it runs while an instruction hook is set, and wherever the fast path leaves an
// instruction to it. The fast path is the threaded run loop on the run's bus (Spc700::run,
// ApuBusRun), pausing now and then to pass over wait loops (wait_loop.h). Each states its
// invariant and the tests that hold it to the reference path in its own header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "emu/apu_bus.h"
#include "emu/spc700.h"

namespace kantelo::emu {

class Apu {
 public:
  // Power-on: RAM zero-filled, then the reset line.
  Apu();
  Apu(const Apu&) = delete;
  Apu& operator=(const Apu&) = delete;

  // apu.cpp: reset, a recorded state, the clocks.
  // The reset line: I/O, timers and S-DSP to their reset values, the CPU restarts at the reset
  // vector (the boot ROM's); RAM and the cycle count are kept.
  void reset();
  // Sets the CPU registers and wakes a halted CPU (to start from a recorded state).
  void resume(const Spc700Regs& regs);
  // Puts a recorded state in place (loadState in state.h makes the call from a snapshot): the CPU
  // resumes from regs, and the bus takes the rest with every clock restarting at the cycle count
  // (see ApuBus::load).
  void load(const Spc700Regs& regs, const BusState& bus);
  // Moves the cycle count to at, with every clock of the machine restarting there: the timers'
  // dividers and the S-DSP's 32-clock schedule (see ApuBus::restartClocks). A recorded state
  // holds none of them, so whoever puts one into the APU says where they start.
  void restartClocksAt(std::uint64_t at) { bus_.restartClocks(at); }

  // The host side of the four ports.
  std::uint8_t readPort(int port) const { return bus_.readPort(port); }
  void writePort(int port, std::uint8_t value) { bus_.writePort(port, value); }

  // apu.cpp: running.
  // Runs whole instructions until the cycle count has moved on by cycles since the end of the last
  // run call. An instruction that ends beyond that point is paid back by the next call, so many
  // small runs add up exactly.
  void run(std::uint64_t cycles);
  // Runs until stop (asked before every instruction) returns true, or maxCycles have passed.
  bool runUntil(const std::function<bool(const Apu&)>& stop, std::uint64_t maxCycles);
  // Runs until the CPU is about to execute the instruction at pc (true at once when it is there).
  bool runUntilPc(std::uint16_t pc, std::uint64_t maxCycles);
  // Called before every instruction from now on; an empty function removes the hook.
  void setInstructionHook(std::function<void(const Apu&)> hook) { hook_ = std::move(hook); }

  // The S-DSP's output: see ApuBus::setOutput.
  void setOutput(std::int16_t* stereo, std::size_t frames) { bus_.setOutput(stereo, frames); }
  std::size_t outputFrames() const { return bus_.outFrames(); }

  // The CPU's bus between two instructions, one cycle a call as an instruction would make it: for
  // tests and setups that drive the I/O page, the timers or the S-DSP as a program would.
  std::uint8_t cpuRead(std::uint16_t address) { return bus_.read(address); }
  void cpuWrite(std::uint16_t address, std::uint8_t value) { bus_.write(address, value); }
  void cpuIdle() { bus_.idle(); }

  // Inspection and direct access.
  std::uint64_t cycles() const { return bus_.cycles(); }
  Spc700Regs& regs() { return regs_; }
  const Spc700Regs& regs() const { return regs_; }
  bool halted() const { return halted_; }
  // The true RAM: the bytes under the boot ROM and at $F0-$FF as last written.
  std::array<std::uint8_t, 0x10000>& ram() { return bus_.ram(); }
  const std::array<std::uint8_t, 0x10000>& ram() const { return bus_.ram(); }
  // What the CPU would read at address (boot ROM and I/O registers included), without side effects.
  std::uint8_t peek(std::uint16_t address) const { return bus_.peek(address); }
  const IoRegisters& io() const { return bus_.io(); }
  Timer timer(int index) const { return bus_.timer(index); }  // as it stands at the cycle count
  // The S-DSP as far as it has been run: it trails the CPU by up to a sample (see ApuBus), and
  // syncDsp brings it up to the cycle count, to compare two APUs' S-DSP state.
  const std::array<std::uint8_t, 128>& dspRegisters() const { return bus_.dsp().registers(); }
  const Dsp& dsp() const { return bus_.dsp(); }
  void syncDsp() { bus_.syncDsp(); }
  // Voices left out of the S-DSP's main mix, the chip's state untouched (see Dsp::setOutputMute).
  void setOutputMute(std::uint8_t voices) { bus_.setOutputMute(voices); }
  // The S-DSP register writes that change something, appended to log (see ApuBus::setDspWriteLog).
  void setDspWriteLog(std::vector<DspWrite>* log) { bus_.setDspWriteLog(log); }
  // Each voice's dry sound and the echo return, a frame per sample (see Dsp::setStemOutput).
  void setStemOutput(std::vector<Dsp::StemFrame>* frames) { bus_.setStemOutput(frames); }
  // A run without sound, from the state as it stands (see ApuBus::setSoundless).
  void setSoundless(bool on, std::uint16_t watchFrom = kBootRomBase) { bus_.setSoundless(on, watchFrom); }
  bool soundlessTripped() const { return bus_.soundlessTripped(); }
  std::uint16_t soundlessWatchFrom() const { return bus_.soundlessWatchFrom(); }
  // The whole machine as other has it between two run calls, down to the S-DSP's inner state and
  // the run loop's own (what the last run paid ahead, where it looks for wait loops next): from here
  // on this APU runs exactly as other would. Output, mute, stems, write log and hook stay this one's.
  void copyStateFrom(const Apu& other) {
    bus_.copyStateFrom(other.bus_);
    regs_ = other.regs_;
    halted_ = other.halted_;
    overshoot_ = other.overshoot_;
    waitCheckAt_ = other.waitCheckAt_;
    waitCheckInterval_ = other.waitCheckInterval_;
    waitFoundAt_ = other.waitFoundAt_;
    waitLoopPc_ = other.waitLoopPc_;
    waitLoopFrom_ = other.waitLoopFrom_;
    waitLoopMisses_ = other.waitLoopMisses_;
  }
  // As copyStateFrom, with the cycle count then moved on to at least atLeast by a whole number of 128
  // cycles (every clock keeps its phase), for a host that keeps time by this APU's count.
  static constexpr std::uint64_t kClockShiftUnit = 128;
  void copyStateFrom(const Apu& other, std::uint64_t atLeast) {
    copyStateFrom(other);
    const std::uint64_t now = bus_.cycles();
    if (atLeast <= now) return;
    const std::uint64_t delta = (atLeast - now + kClockShiftUnit - 1) / kClockShiftUnit * kClockShiftUnit;
    bus_.shiftClock(delta);
    waitCheckAt_ += delta;
    waitFoundAt_ += delta;
    waitLoopFrom_ += delta;
  }

 private:
  // Each of the paths below runs on RunBus, the run's bus the caller took by ApuBus::watched (see
  // onRunBus): ApuBusRun, or WatchedApuBusRun while a run without sound is on.
  //
  // apu.cpp: the reference path, one instruction a call with every fetch checked: the hook's
  // path, and where the fast path leaves an instruction to it.
  template <class RunBus>
  void step();  // one instruction, or one cycle while the CPU is halted
  // apu.cpp: the fast path, the threaded run loop on the run's bus (see Spc700::run and
  // ApuBusRun for its invariants). Whole instructions until the cycle count reaches end, or the
  // CPU is about to execute the one at stopPc (kNoPc: nowhere).
  template <class RunBus>
  void runTo(std::uint64_t end, std::uint32_t stopPc);
  static constexpr std::uint32_t kNoPc = 0x10000;
  template <class RunBus>
  void runPausing(std::uint64_t end);  // runTo, pausing for passWaitLoop
  // apu_wait_loop.cpp: the wait-loop fast path (see wait_loop.h for its invariant). Where the run
  // pauses, looks for a wait loop at the PC and passes over the rounds of it that are bound to
  // repeat; sets when to look again.
  template <class RunBus>
  KANTELO_FLATTEN void passWaitLoop(std::uint64_t end);
  // Calls action(cpu, bus) with the CPU on its bus as locals of the caller (see ApuBusRun), the
  // CPU's state taken from and given back to regs_ and halted_.
  template <class RunBus, class Action>
  void withCpu(Action action);
  // Calls path(std::type_identity<RunBus>{}) with the run's bus as the bus stands now: once for a
  // whole call, so that playback's loops hold no test of the guard.
  template <class Path>
  void onRunBus(Path path) {
    if (bus_.watched())
      path(std::type_identity<WatchedApuBusRun>{});
    else
      path(std::type_identity<ApuBusRun>{});
  }

  ApuBus bus_;
  Spc700Regs regs_{};
  bool halted_ = false;                  // after SLEEP or STOP
  std::uint64_t overshoot_ = 0;          // cycles the last run call went past its end
  std::uint64_t waitCheckAt_ = 0;        // the run pauses at the first instruction from here
  std::uint32_t waitCheckInterval_ = 1;  // samples from one pause to the next
  std::uint64_t waitFoundAt_ = 0;        // the cycle count when a wait loop was last found
  std::uint32_t waitLoopPc_ = kNoPc;     // where that loop's round began, while the run pauses there
  std::uint64_t waitLoopFrom_ = 0;       // from when on (not in the round that ends the loop)
  std::uint32_t waitLoopMisses_ = 0;     // pauses there in a row that found no loop
  std::function<void(const Apu&)> hook_;
};

}  // namespace kantelo::emu
