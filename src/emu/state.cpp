#include "emu/state.h"

#include <algorithm>
#include <memory>

namespace kantelo::emu {
namespace {

constexpr std::size_t kIo = 0xF0;

}  // namespace

ApuState captureState(const Apu& apu) {
  ApuState s;
  s.regs = apu.regs();
  s.ram = apu.ram();
  for (std::size_t reg = 0; reg < 16; ++reg)
    s.ram[kIo + reg] = apu.peek(static_cast<std::uint16_t>(kIo + reg));
  s.ram[0xF0] = apu.io().test;  // the write-only registers as last written
  s.ram[0xF1] = apu.io().control;
  for (int i = 0; i < 3; ++i) s.ram[0xFA + i] = apu.timer(i).target;
  s.dsp = apu.dspRegisters();
  std::copy_n(apu.ram().begin() + kBootRomBase, s.extraRam.size(), s.extraRam.begin());
  return s;
}

void loadState(Apu& apu, const ApuState& s) {
  const auto bus = std::make_unique<BusState>();  // 64 KiB of RAM: not on the stack
  bus->ram = s.ram;
  const std::uint8_t control = s.ram[0xF1];
  if (control & kControlRomEnable)
    std::copy(s.extraRam.begin(), s.extraRam.end(), bus->ram.begin() + kBootRomBase);

  // CONTROL's port-clear bits are strobes of the past: the input ports come from the snapshot.
  bus->io.test = s.ram[0xF0];
  bus->io.control = control;
  bus->io.dspAddress = s.ram[0xF2];
  std::copy_n(s.ram.begin() + 0xF4, 4, bus->io.input.begin());
  bus->io.output = {};
  bus->io.aux = {s.ram[0xF8], s.ram[0xF9]};
  std::copy_n(s.ram.begin() + 0xFA, 3, bus->timerTargets.begin());
  std::copy_n(s.ram.begin() + 0xFD, 3, bus->timerCounters.begin());
  // The S-DSP resumes from its registers with its inner state cleared, at the first clock of a sample.
  bus->dsp = s.dsp;
  apu.load(s.regs, *bus);
}

}  // namespace kantelo::emu
