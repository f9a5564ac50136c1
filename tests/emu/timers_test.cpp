// The three timers: rates measured by an SPC700 program, and the stage rules at the bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emu/apu.h"

namespace kantelo::emu {
namespace {

// Starts timer k with target and adds every count it reads from $FD+k into the 16-bit sum at $10/$11.
std::vector<std::uint8_t> tickCounter(int k, std::uint8_t target) {
  const auto targetReg = static_cast<std::uint8_t>(0xFA + k);
  const auto counterReg = static_cast<std::uint8_t>(0xFD + k);
  return {
      0x8F,      0x00,
      0x10,  // MOV $10,#0
      0x8F,      0x00,
      0x11,  // MOV $11,#0
      0x8F,      target,
      targetReg,  // MOV $FA+k,#target
      0x8F,      static_cast<std::uint8_t>(1 << k),
      0xF1,                   // MOV $F1,#(1 << k)
      0xE4,      counterReg,  // loop: MOV A,$FD+k
      0x60,                   // CLRC
      0x84,      0x10,        // ADC A,$10
      0xC4,      0x10,        // MOV $10,A
      0x90,      0x02,        // BCC +2
      0xAB,      0x11,        // INC $11
      0x2F,      0xF3,        // BRA loop
  };
}
constexpr std::uint16_t kProgram = 0x0200;
constexpr std::uint16_t kLoop = kProgram + 12;

TEST(Timers, ProgramCountingTicksSeesTheDocumentedRates) {
  struct Rate {
    int timer;
    std::uint8_t target;
    double perSecond;
  };
  const Rate rates[] = {{0, 1, 8000.0},  {1, 1, 8000.0},       {2, 1, 64000.0},      {0, 10, 800.0},
                        {2, 100, 640.0}, {1, 0, 8000.0 / 256}, {2, 0, 64000.0 / 256}};
  for (const Rate& r : rates) {
    Apu apu;
    const auto program = tickCounter(r.timer, r.target);
    std::copy(program.begin(), program.end(), apu.ram().begin() + kProgram);
    apu.regs().pc = kProgram;
    ASSERT_TRUE(apu.runUntilPc(kLoop, 100));
    apu.run(kSpc700ClockHz);  // one second
    const int counted =
        apu.ram()[0x10] + 256 * apu.ram()[0x11] + apu.peek(static_cast<std::uint16_t>(0xFD + r.timer));
    EXPECT_NEAR(counted, r.perSecond, 1.0) << "timer " << r.timer << " target " << int(r.target);
  }
}

struct TimerBench {
  Apu apu;
  void idle(std::uint64_t cycles) {
    for (std::uint64_t i = 0; i < cycles; ++i) apu.cpuIdle();
  }
  // Idles until just after the next stage-1 tick of a timer 0 or 1, so that counts start in phase.
  void alignTo128() { idle(128 - apu.cycles() % 128); }
};

TEST(Timers, TargetZeroCountsTo256) {
  TimerBench t;
  t.apu.cpuWrite(0xFA, 0x00);
  t.alignTo128();
  t.apu.cpuWrite(0xF1, 0x01);
  t.idle(128 * 256 * 3 - 1);
  EXPECT_EQ(t.apu.cpuRead(0xFD), 3);
}

TEST(Timers, CounterIsFourBitsAndClearedByItsRead) {
  TimerBench t;
  t.apu.cpuWrite(0xFC, 1);
  t.alignTo128();
  t.apu.cpuWrite(0xF1, 0x04);
  t.idle(16 * 18);  // 18 ticks of timer 2
  EXPECT_EQ(t.apu.cpuRead(0xFF), 18 - 16);
  EXPECT_EQ(t.apu.cpuRead(0xFF), 0);
}

TEST(Timers, SwitchingOnClearsStagesTwoAndThreeButRewritingOneKeepsThem) {
  TimerBench t;
  t.apu.cpuWrite(0xFA, 4);
  t.alignTo128();
  t.apu.cpuWrite(0xF1, 0x01);
  t.idle(128 * 6);             // 1 output tick and 2 of the next 4
  t.apu.cpuWrite(0xF1, 0x01);  // still on: no change
  EXPECT_EQ(t.apu.timer(0).stage2, 2);
  EXPECT_EQ(t.apu.timer(0).counter, 1);
  t.apu.cpuWrite(0xF1, 0x00);
  t.idle(128 * 8);  // off: frozen
  EXPECT_EQ(t.apu.timer(0).stage2, 2);
  EXPECT_EQ(t.apu.timer(0).counter, 1);
  t.apu.cpuWrite(0xF1, 0x01);
  EXPECT_EQ(t.apu.timer(0).stage2, 0);
  EXPECT_EQ(t.apu.timer(0).counter, 0);
}

TEST(Timers, StageOneRunsFreeSoTheFirstTickFollowsTheCycleCount) {
  TimerBench t;
  t.apu.cpuWrite(0xFA, 1);
  t.alignTo128();
  t.idle(100);
  t.apu.cpuWrite(0xF1, 0x01);  // 101 cycles into a 128-cycle period
  t.idle(26);
  EXPECT_EQ(t.apu.timer(0).counter, 0);
  t.idle(1);
  EXPECT_EQ(t.apu.timer(0).counter, 1);
}

TEST(Timers, TargetBelowTheCountIsReachedOnlyAfterWrapping) {
  TimerBench t;
  t.apu.cpuWrite(0xFB, 100);
  t.alignTo128();
  t.apu.cpuWrite(0xF1, 0x02);
  t.idle(128 * 50 - 1);  // stage 2 at 50
  EXPECT_EQ(t.apu.timer(1).stage2, 50);
  t.apu.cpuWrite(0xFB, 10);
  t.idle(128 * (256 - 50 + 10) - 1);
  EXPECT_EQ(t.apu.timer(1).counter, 1);
  EXPECT_EQ(t.apu.timer(1).stage2, 0);
}

}  // namespace
}  // namespace kantelo::emu
