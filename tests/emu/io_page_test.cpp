// The I/O page and memory map as the SPC700 sees them, one bus cycle per access.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emu/apu.h"

namespace kantelo::emu {
namespace {

// Picks the side of the Apu a step acts on: Cpu goes through cpuRead and cpuWrite, Host through
// readPort and writePort, and Ram looks at the array itself, which shows the bytes lying under
// registers and boot ROM.
enum class Who { Cpu, Host, Ram };
struct Op {
  Who who;
  bool write;
  // Host port p is the CPU's $F4+p, so hostW(3, v) is seen by cpuR(0xF7, v).
  int address;  // CPU address, port number, or RAM address
  int value;    // written, or expected
};
Op cpuW(int a, int v) {
  return {Who::Cpu, true, a, v};
}
Op cpuR(int a, int v) {
  return {Who::Cpu, false, a, v};
}
Op hostW(int p, int v) {
  return {Who::Host, true, p, v};
}
Op hostR(int p, int v) {
  return {Who::Host, false, p, v};
}
// A Ram step is a check whatever its write flag says, since the test's switch doesn't look at the
// flag for it.
Op ramIs(int a, int v) {
  return {Who::Ram, false, a, v};
}

struct Case {
  std::string name;
  std::vector<Op> ops;
};

// Steps of a case share one Apu, so their order matters. In the first case the host puts $11 in
// port 0 and the CPU then writes $22 to $F4: the CPU still reads $11, while the host and the RAM
// underneath show $22.
const std::vector<Case> kCases = {
    {"ports have separate input and output latches",
     {hostW(0, 0x11), cpuW(0xF4, 0x22), cpuR(0xF4, 0x11), hostR(0, 0x22), hostW(3, 0x33), cpuW(0xF7, 0x44),
      cpuR(0xF7, 0x33), hostR(3, 0x44), ramIs(0xF4, 0x22)}},
    {"CONTROL bit 4 clears input ports 0 and 1 only",
     {hostW(0, 1), hostW(1, 2), hostW(2, 3), hostW(3, 4), cpuW(0xF5, 9), cpuW(0xF1, 0x10), cpuR(0xF4, 0),
      cpuR(0xF5, 0), cpuR(0xF6, 3), cpuR(0xF7, 4), hostR(1, 9)}},
    {"CONTROL bit 5 clears input ports 2 and 3 only",
     {hostW(0, 1), hostW(1, 2), hostW(2, 3), hostW(3, 4), cpuW(0xF1, 0x20), cpuR(0xF4, 1), cpuR(0xF5, 2),
      cpuR(0xF6, 0), cpuR(0xF7, 0)}},
    {"a reset clears the input ports", {hostW(0, 1), hostW(3, 4)}},  // checked by the fixture after reset
    {"$F2 holds all 8 bits; $F3 reaches the DSP register",
     {cpuW(0xF2, 0x05), cpuW(0xF3, 0x5A), cpuR(0xF2, 0x05), cpuR(0xF3, 0x5A), cpuW(0xF2, 0x85),
      cpuR(0xF2, 0x85)}},
    {"$F3 with address $80-$FF reads register address & $7F and ignores writes",
     {cpuW(0xF2, 0x15), cpuW(0xF3, 0x66), cpuW(0xF2, 0x95), cpuR(0xF3, 0x66), cpuW(0xF3, 0x77),
      cpuW(0xF2, 0x15), cpuR(0xF3, 0x66)}},
    {"TEST, CONTROL and the timer targets are write-only and read 0",
     {cpuW(0xF0, 0x0A), cpuR(0xF0, 0), cpuW(0xF1, 0x81), cpuR(0xF1, 0), cpuW(0xFA, 0x12), cpuR(0xFA, 0),
      cpuW(0xFB, 0x34), cpuR(0xFB, 0), cpuW(0xFC, 0x56), cpuR(0xFC, 0)}},
    {"$F8 and $F9 are plain registers",
     {cpuW(0xF8, 0x12), cpuW(0xF9, 0x34), cpuR(0xF8, 0x12), cpuR(0xF9, 0x34)}},
    {"I/O writes reach RAM too; reads see the registers",
     {cpuW(0xFD, 0x07), ramIs(0xFD, 0x07), cpuR(0xFD, 0), cpuW(0xF1, 0x80), ramIs(0xF1, 0x80),
      cpuR(0xF1, 0)}},
    {"the boot ROM covers $FFC0-$FFFF for reads while CONTROL bit 7 is set",
     {cpuW(0xFFC0, 0x55), cpuW(0xFFFF, 0x66), ramIs(0xFFC0, 0x55), cpuR(0xFFC0, kBootRom[0]),
      cpuR(0xFFFF, kBootRom[63]), cpuR(0xFFBF, 0), cpuW(0xF1, 0x00), cpuR(0xFFC0, 0x55), cpuR(0xFFFF, 0x66),
      cpuW(0xF1, 0x80), cpuR(0xFFC0, kBootRom[0])}},
    {"page 0 below $F0 and page 1 are plain RAM",
     {cpuW(0xEF, 0x21), cpuR(0xEF, 0x21), cpuW(0x1F4, 0x31), cpuR(0x1F4, 0x31), hostR(0, 0)}},
};

TEST(IoPage, BehavesAsTheHardware) {
  for (const Case& c : kCases) {
    // A new Apu for each case: expectations of 0 at untouched places, such as $FFBF or port 0,
    // would break if state carried over.
    Apu apu;
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      const Op& op = c.ops[i];
      const auto address = static_cast<std::uint16_t>(op.address);
      const auto value = static_cast<std::uint8_t>(op.value);
      const std::string where = c.name + ", step " + std::to_string(i + 1);
      switch (op.who) {
        case Who::Cpu:
          if (op.write) {
            apu.cpuWrite(address, value);
          } else {
            EXPECT_EQ(apu.cpuRead(address), value) << where;
          }
          break;
        case Who::Host:
          if (op.write) {
            apu.writePort(op.address, value);
          } else {
            EXPECT_EQ(apu.readPort(op.address), value) << where;
          }
          break;
        case Who::Ram:
          EXPECT_EQ(apu.ram()[address], value) << where;
          break;
      }
    }
    // Runs after every case, so one with host writes alone is still tested: its latched 1 and 4
    // must be gone here.
    apu.reset();
    EXPECT_EQ(apu.io().input, (std::array<std::uint8_t, 4>{})) << c.name << ": after reset";
    EXPECT_EQ(apu.io().control, kControlAtReset) << c.name << ": after reset";
  }
}

TEST(IoPage, PeekShowsWhatTheCpuWouldReadWithoutSideEffects) {
  Apu apu;
  apu.cpuWrite(0xFA, 1);
  // Bit 0 starts timer 0 and bit 7 keeps the boot ROM mapped for the peek at $FFC0.
  apu.cpuWrite(0xF1, 0x81);
  // 384 cycles span three 128-cycle periods of timer 0; with target 1 each period's tick raises
  // the counter.
  for (int i = 0; i < 128 * 3; ++i) apu.cpuIdle();
  const std::uint64_t before = apu.cycles();
  // A cpuRead of $FD clears the counter, so a peek that did the same would make the two values
  // differ.
  EXPECT_EQ(apu.peek(0xFD), apu.peek(0xFD));
  // Rules out two equal zeros above.
  EXPECT_GE(apu.peek(0xFD), 2);
  EXPECT_EQ(apu.peek(0xFFC0), kBootRom[0]);
  EXPECT_EQ(apu.cycles(), before);
}

}  // namespace
}  // namespace kantelo::emu
