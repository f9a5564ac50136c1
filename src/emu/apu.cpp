// The one place that instantiates the SPC700 core on the APU's bus, and the run loops around it.
#include "emu/apu.h"

#include "emu/spc700.inl"

namespace kantelo::emu {

template class Spc700<ApuBus>;

Apu::Apu() {
  reset();
}

void Apu::reset() {
  bus_.reset();
  cpu_.reset();
}

void Apu::resume(const Spc700Regs& regs) {
  cpu_.reset();  // the only way out of SLEEP and STOP
  cpu_.r = regs;
  overshoot_ = 0;
}

inline void Apu::step() {
  if (cpu_.halted()) {
    bus_.idle();
    return;
  }
  if (hook_) hook_(*this);
  cpu_.step();
}

void Apu::run(std::uint64_t cycles) {
  if (cycles <= overshoot_) {
    overshoot_ -= cycles;
    return;
  }
  const std::uint64_t end = bus_.cycles + cycles - overshoot_;
  if (hook_)
    while (bus_.cycles < end) step();
  else
    cpu_.runWhile([this, end] { return bus_.cycles < end; });
  overshoot_ = bus_.cycles - end;
}

bool Apu::runUntil(const std::function<bool(const Apu&)>& stop, std::uint64_t maxCycles) {
  const std::uint64_t end = bus_.cycles + maxCycles;
  bool stopped = false;
  while (!(stopped = stop(*this)) && bus_.cycles < end) step();
  overshoot_ = 0;
  return stopped;
}

bool Apu::runUntilPc(std::uint16_t pc, std::uint64_t maxCycles) {
  return runUntil([pc](const Apu& apu) { return apu.regs().pc == pc; }, maxCycles);
}

}  // namespace kantelo::emu
