// The one place that instantiates the SPC700 core on the APU's bus, and the run loops around it.
#include "emu/apu.h"

#include "emu/spc700.inl"

namespace kantelo::emu {

template class Spc700<ApuBusRun>;
template class Spc700<WatchedApuBusRun>;

Apu::Apu() {
  reset();
}

template <class RunBus, class Action>
[[gnu::always_inline]] inline void Apu::withCpu(Action action) {
  RunBus bus(bus_);
  Spc700<RunBus> cpu(bus, regs_, halted_);
  action(cpu, bus);
  regs_ = cpu.r;
  halted_ = cpu.halted();
}

void Apu::reset() {
  bus_.reset();
  onRunBus([this]<class RunBus>(std::type_identity<RunBus>) {
    withCpu<RunBus>([](Spc700<RunBus>& cpu, RunBus&) { cpu.reset(); });
  });
}

void Apu::resume(const Spc700Regs& regs) {
  onRunBus([this]<class RunBus>(std::type_identity<RunBus>) {  // the only way out of SLEEP and STOP
    withCpu<RunBus>([](Spc700<RunBus>& cpu, RunBus&) { cpu.reset(); });
  });
  regs_ = regs;
  overshoot_ = 0;
}

void Apu::load(const Spc700Regs& regs, const BusState& bus) {
  resume(regs);
  bus_.load(bus);
}

template <class RunBus>
inline void Apu::step() {
  if (halted_) {
    bus_.idle();
    return;
  }
  if (hook_) hook_(*this);
  withCpu<RunBus>([](Spc700<RunBus>& cpu, RunBus&) { cpu.step(); });
}

// The CPU and its clock are locals of Spc700::run, which inlines everything the loop calls.
// An instruction the run leaves (one in page 0, in the boot ROM or just below it) is stepped here,
// with every fetch checked.
namespace {
// Whether the run goes on before the instruction at pc. A type of this file alone (a lambda of
// the runTo template would not be), so that the run loop made with it is a function of this file:
// its table of labels is then reached directly rather than through the GOT, as a unique symbol
// the linker may merge with other files' copies would be.
struct RunsOn {
  std::uint64_t end;
  std::uint32_t stopPc;
  template <class RunBus>
  [[gnu::always_inline]] bool operator()(RunBus& bus, std::uint16_t pc) const {
    return bus.continueRunTo(end, pc, stopPc);
  }
};
}  // namespace

template <class RunBus>
void Apu::runTo(std::uint64_t end, std::uint32_t stopPc) {
  const RunsOn more{end, stopPc};
  for (;;) {
    const Spc700RunEnd ran = Spc700<RunBus>::run(regs_, halted_, more, bus_);
    regs_ = ran.regs;
    halted_ = ran.halted;
    if (!ran.leftToStep) return;
    withCpu<RunBus>([](Spc700<RunBus>& cpu, RunBus&) { cpu.step(); });
  }
}

namespace {
// Looking for a wait loop costs more than passing over it can save in a run that ends a few rounds
// later, as the many two-cycle runs of an upload do.
constexpr std::uint64_t kMinRoomAfterPause = 4 * kCyclesPerSample;
}  // namespace

// Now and then the run pauses to look for a wait loop it can pass over, and at once where it comes
// back to the last wait loop it found.
template <class RunBus>
[[gnu::always_inline]] inline void Apu::runPausing(std::uint64_t end) {
  while (bus_.cycles() < end && end - bus_.cycles() >= kMinRoomAfterPause) {
    const std::uint64_t lastPause = end - kMinRoomAfterPause;
    std::uint64_t to = std::min(waitCheckAt_, lastPause);
    // The known loop is watched from waitLoopFrom_ on; before that the run stops there.
    std::uint32_t stopPc = kNoPc;
    if (waitLoopPc_ != kNoPc && bus_.cycles() >= waitLoopFrom_)
      stopPc = waitLoopPc_;
    else if (waitLoopPc_ != kNoPc)
      to = std::min(to, waitLoopFrom_);
    runTo<RunBus>(to, stopPc);
    if (bus_.cycles() >= waitCheckAt_ || regs_.pc == stopPc)
      passWaitLoop<RunBus>(end);
    else if (bus_.cycles() >= lastPause)
      break;
  }
  runTo<RunBus>(end, kNoPc);
}

void Apu::run(std::uint64_t cycles) {
  if (cycles <= overshoot_) {
    overshoot_ -= cycles;
    return;
  }
  const std::uint64_t end = bus_.cycles() + cycles - overshoot_;
  onRunBus([this, end]<class RunBus>(std::type_identity<RunBus>) {
    if (hook_)
      while (bus_.cycles() < end) step<RunBus>();
    else
      runPausing<RunBus>(end);
  });
  overshoot_ = bus_.cycles() - end;
}

bool Apu::runUntil(const std::function<bool(const Apu&)>& stop, std::uint64_t maxCycles) {
  const std::uint64_t end = bus_.cycles() + maxCycles;
  bool stopped = false;
  onRunBus([&]<class RunBus>(std::type_identity<RunBus>) {
    while (!(stopped = stop(*this)) && bus_.cycles() < end) step<RunBus>();
  });
  overshoot_ = 0;
  return stopped;
}

bool Apu::runUntilPc(std::uint16_t pc, std::uint64_t maxCycles) {
  return runUntil([pc](const Apu& apu) { return apu.regs().pc == pc; }, maxCycles);
}

}  // namespace kantelo::emu
