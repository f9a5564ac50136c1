// Finding a wait loop where the run paused and passing over its rounds (see wait_loop.h).
#include "emu/apu.h"
#include "emu/spc700.inl"
#include "emu/wait_loop.h"

namespace kantelo::emu {

namespace {

// The rounds the run loop records: a few instructions, at most.
constexpr int kMaxRoundInstructions = 32;
// How often the run loop looks for a wait loop, in samples: at every sample while it finds one, less
// often each time it finds none, down to once in kNearLoopInterval while it found one lately (the
// song will soon wait again), and once in kFarInterval in code that seldom or never waits.
constexpr std::uint32_t kNearLoopInterval = 8;
constexpr std::uint32_t kFarInterval = 128;
constexpr std::uint64_t kLatelyCycles = 512 * kCyclesPerSample;
// The run pauses wherever the CPU comes back to the start of the last round it passed over; it stops
// doing so after this many pauses there in a row find no round to pass over.
constexpr std::uint32_t kMaxWaitLoopMisses = 8;

}  // namespace

template <class RunBus>
std::uint64_t WaitLoopRecorder<RunBus>::roundsThatRepeat(std::uint64_t length, std::uint64_t room) {
  if (!repeats_ || length == 0) return 0;
  ApuBus& bus = bus_.bus();
  for (std::size_t i = 0; i < touched_; ++i)
    if (bus.dsp_.echoMayWrite(addresses_[i])) return 0;
  std::uint64_t rounds = room / length;
  // A later round reads a counter length cycles after the round before did; each must still read 0.
  for (unsigned t = 0; t < bus.timers_.size(); ++t)
    if (timersRead_ & (1u << t))
      rounds = std::min(rounds, (bus.timers_[t].firstCountAt() - 1 - timerReadAt_[t]) / length);
  if (dspReads_ > 0)
    for (std::uint64_t round = 1; round <= rounds; ++round)
      if (bus.dspRegisterAt(dspReadAt_ + round * length, dspRegister_) != dspValue_) return round - 1;
  return rounds;
}

template <class RunBus>
void Apu::passWaitLoop(std::uint64_t end) {
  if (halted_) {
    waitCheckAt_ = bus_.cycles() + kFarInterval * kCyclesPerSample;
    waitLoopPc_ = kNoPc;  // a halted CPU stays at its PC
    return;
  }
  const std::uint16_t startPc = regs_.pc;
  RunBus bus(bus_);
  WaitLoopRecorder<RunBus> recorder(bus);
  Spc700<WaitLoopRecorder<RunBus>> cpu(recorder, regs_, false);
  const std::uint64_t start = bus.cycles();
  bool closed = false;
  int steps = 0;
  // One loop around the opcode switch, the recorder's state in locals, as in Apu::runTo: stepping
  // the recorder an instruction a call cost several times more.
  cpu.runWhile([&] {
    if (steps > 0 && (cpu.halted() || cpu.r.pc == regs_.pc)) {
      closed = !cpu.halted();
      return false;
    }
    return steps++ < kMaxRoundInstructions && recorder.repeats() && bus.continueTo(end);
  });
  const Spc700Regs& r = cpu.r;
  const bool same =
      closed && r.a == regs_.a && r.x == regs_.x && r.y == regs_.y && r.sp == regs_.sp && r.psw == regs_.psw;
  regs_ = cpu.r;
  halted_ = cpu.halted();
  if (same && bus.cycles() < end) {
    const std::uint64_t length = bus.cycles() - start;
    const std::uint64_t room = end - bus.cycles();
    const std::uint64_t rounds = recorder.roundsThatRepeat(length, room);
    bus.pass(rounds * length);
    waitCheckInterval_ = 1;
    waitFoundAt_ = bus.cycles();
    waitLoopPc_ = startPc;
    // Where a timer's tick or the S-DSP ended the rounds that repeat, the next round leaves the loop.
    waitLoopFrom_ = bus.cycles() + (rounds < room / length ? length : 0);
    waitLoopMisses_ = 0;
  } else {
    if (startPc == waitLoopPc_ && ++waitLoopMisses_ >= kMaxWaitLoopMisses) waitLoopPc_ = kNoPc;
    const bool lately = bus.cycles() - waitFoundAt_ < kLatelyCycles;
    waitCheckInterval_ = std::min(2 * waitCheckInterval_, lately ? kNearLoopInterval : kFarInterval);
  }
  waitCheckAt_ = bus.cycles() + (waitLoopPc_ != kNoPc ? kFarInterval : waitCheckInterval_) * kCyclesPerSample;
}

template void Apu::passWaitLoop<ApuBusRun>(std::uint64_t end);
template void Apu::passWaitLoop<WatchedApuBusRun>(std::uint64_t end);

}  // namespace kantelo::emu
