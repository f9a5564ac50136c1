// Running and inspecting the virtual APU: run, run-until-PC, the instruction hook, SLEEP, samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "emu/apu.h"
#include "emu/boot_rom.h"

namespace kantelo::emu {
namespace {

// $0200: INC $10; NOP; BRA $0200 (4 + 2 + 4 cycles a round).
void loadLoop(Apu& apu) {
  // The branch offset $FB is -5, counted from $0205 after the BRA, which leads back to $0200.
  const std::uint8_t loop[] = {0xAB, 0x10, 0x00, 0x2F, 0xFB};
  std::copy(std::begin(loop), std::end(loop), apu.ram().begin() + 0x0200);
  apu.regs().pc = 0x0200;
}

TEST(Apu, ResetStartsTheCpuAtTheBootRom) {
  Apu apu;
  EXPECT_EQ(apu.regs().pc, kBootRomBase);
  EXPECT_TRUE(apu.runUntilPc(kBootRomReadyEntry, 20));
}

TEST(Apu, ManySmallRunsAddUpToTheCyclesAsked) {
  Apu apu;
  loadLoop(apu);
  const std::uint64_t start = apu.cycles();
  // Each run asks for fewer cycles than the INC takes, so what one run overshoots must count
  // towards the next; otherwise the excess would pile up.
  for (int i = 0; i < 1000; ++i) apu.run(3);
  EXPECT_GE(apu.cycles() - start, 3000u);
  EXPECT_LT(apu.cycles() - start, 3000u + 8);  // at most the rest of one instruction
  // The INC comes first in its round, so a begun round counts as a whole one: 3000 cycles give 300
  // rounds, $2C in the byte, and 3004 give 301, $2D.
  EXPECT_EQ(apu.ram()[0x10], (apu.cycles() - start + 9) / 10 & 0xFF);
}

TEST(Apu, RunUntilPcStopsThereOrGivesUpAfterMaxCycles) {
  Apu apu;
  loadLoop(apu);
  EXPECT_TRUE(apu.runUntilPc(0x0203, 100));
  EXPECT_EQ(apu.regs().pc, 0x0203);
  EXPECT_EQ(apu.ram()[0x10], 1);
  const std::uint64_t before = apu.cycles();
  EXPECT_FALSE(apu.runUntilPc(0x0300, 1000));
  EXPECT_GE(apu.cycles() - before, 1000u);
  EXPECT_LT(apu.cycles() - before, 1010u);
}

TEST(Apu, InstructionHookSeesEveryInstructionBoundary) {
  Apu apu;
  loadLoop(apu);
  std::vector<std::uint16_t> pcs;
  apu.setInstructionHook([&](const Apu& a) { pcs.push_back(a.regs().pc); });
  apu.run(20);
  apu.setInstructionHook({});
  apu.run(20);
  // Twenty cycles are two rounds of three instructions; the second run adds nothing because the
  // hook was emptied.
  EXPECT_EQ(pcs, (std::vector<std::uint16_t>{0x0200, 0x0202, 0x0203, 0x0200, 0x0202, 0x0203}));
}

TEST(Apu, SleepingCpuLetsTimeRunOnUntilReset) {
  Apu apu;
  apu.ram()[0x0200] = 0xEF;  // SLEEP
  apu.regs().pc = 0x0200;
  // With target 1 the counter steps every 128 cycles, so ten periods give about 10; the check for
  // 9 leaves room for the timer's phase.
  apu.cpuWrite(0xFA, 1);
  apu.cpuWrite(0xF1, 0x01);
  apu.run(128 * 10);
  EXPECT_TRUE(apu.halted());
  EXPECT_GE(apu.timer(0).counter, 9);
  apu.reset();
  EXPECT_FALSE(apu.halted());
  EXPECT_EQ(apu.regs().pc, kBootRomBase);
}

TEST(Apu, DspGivesOneStereoFrameEvery32Cycles) {
  Apu apu;
  std::array<std::int16_t, 2 * 10> frames{};
  apu.setOutput(frames.data(), 10);
  apu.run(32 * 12);
  EXPECT_EQ(apu.outputFrames(), 10u) << "frames beyond the buffer are dropped";
  // Setting an output starts the frame count again, and without a buffer it stays 0 although two
  // frames' time passes.
  apu.setOutput(nullptr, 0);
  apu.run(64);
  EXPECT_EQ(apu.outputFrames(), 0u);
}

}  // namespace
}  // namespace kantelo::emu
