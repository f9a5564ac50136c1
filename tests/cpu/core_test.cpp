// What the single-step suite cannot show: reset, the halt after SLEEP/STOP, and the disassembler's
// rendering of operands.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "emu/disassembler.h"
#include "emu/spc700.inl"
#include "emu/spc700_table.h"
#include "flat_bus.h"

namespace kantelo::emu {
namespace {

using testing::Cycle;
using testing::CycleKind;
using testing::FlatBus;

TEST(Spc700, ResetTakesPcFromTheVectorThroughTheBus) {
  FlatBus bus;
  bus.ram[0xFFFE] = 0xC0;
  bus.ram[0xFFFF] = 0xFF;
  Spc700<FlatBus> cpu(bus);
  cpu.r = {0x1234, 1, 2, 3, 4, 0xFF};
  cpu.reset();
  EXPECT_EQ(bus.cycles,
            (std::vector<Cycle>{{0xFFFE, 0xC0, CycleKind::Read}, {0xFFFF, 0xFF, CycleKind::Read}}));
  EXPECT_EQ(cpu.r.pc, 0xFFC0);
  EXPECT_EQ(cpu.r.a, 0);
  EXPECT_EQ(cpu.r.x, 0);
  EXPECT_EQ(cpu.r.y, 0);
  EXPECT_EQ(cpu.r.sp, 0xEF);
  EXPECT_EQ(cpu.r.psw, kFlagZ);
}

class Halt : public ::testing::TestWithParam<int> {};

// SLEEP and STOP stop the CPU for good (the APU wires no interrupt); only a reset restarts it.
TEST_P(Halt, StaysHaltedSpendingIdleCyclesUntilReset) {
  FlatBus bus;
  bus.ram[0x0200] = static_cast<std::uint8_t>(GetParam());
  bus.ram[0x0201] = 0xBC;  // INC A, which must never run
  bus.ram[0xFFFE] = 0x00;
  bus.ram[0xFFFF] = 0x02;
  Spc700<FlatBus> cpu(bus);
  cpu.r = {0x0200, 0x10, 0, 0, 0xEF, 0};
  EXPECT_FALSE(cpu.halted());
  cpu.step();
  EXPECT_TRUE(cpu.halted());
  EXPECT_EQ(bus.cycles.size(), 3u);
  bus.cycles.clear();
  for (int i = 0; i < 100; ++i) cpu.step();
  EXPECT_EQ(bus.cycles, std::vector<Cycle>(100, Cycle{-1, -1, CycleKind::Wait}));
  EXPECT_EQ(cpu.r.pc, 0x0201);
  EXPECT_EQ(cpu.r.a, 0x10);

  cpu.reset();
  EXPECT_FALSE(cpu.halted());
  EXPECT_EQ(cpu.r.pc, 0x0200);
  cpu.step();
  EXPECT_TRUE(cpu.halted());
}

INSTANTIATE_TEST_SUITE_P(SleepAndStop, Halt, ::testing::Values(0xEF, 0xFF),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(kSpc700Opcodes[info.param].mnemonic);
                         });

// The run loop asks where the code lies only after the opcodes spc700Jumps names: those that may go
// on elsewhere than at the next instruction, as the opcode table tells them by a branch offset among
// their operands or by name.
TEST(Spc700, JumpsAreTheOpcodesThatMayGoOnElsewhere) {
  for (int opcode = 0; opcode < 256; ++opcode) {
    const Spc700Opcode& op = kSpc700Opcodes[static_cast<std::size_t>(opcode)];
    const std::string_view name = op.mnemonic;
    const bool branches = std::string_view(op.operands).find('r') != std::string_view::npos;
    const bool jumps = name == "JMP" || name == "CALL" || name == "PCALL" || name == "TCALL" ||
                       name == "BRK" || name == "RET" || name == "RETI";
    EXPECT_EQ(spc700Jumps(static_cast<std::uint8_t>(opcode)), branches || jumps)
        << name << " " << op.operands;
  }
}

TEST(Disassembler, RendersEveryKindOfOperand) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{0x00}, "NOP"},
      {{0xE8, 0x7F}, "MOV A,#$7F"},
      {{0xE7, 0x12}, "MOV A,[$12+X]"},
      {{0xF7, 0x12}, "MOV A,[$12]+Y"},
      {{0xD5, 0x34, 0x12}, "MOV !$1234+X,A"},
      {{0x1F, 0x00, 0x80}, "JMP [!$8000+X]"},
      {{0xFA, 0x12, 0x34}, "MOV $34,$12"},  // source byte first
      {{0x8F, 0x55, 0xF1}, "MOV $F1,#$55"},
      {{0xD0, 0xFE}, "BNE $0400"},  // branch to itself
      {{0x2F, 0x10}, "BRA $0412"},
      {{0xB3, 0x20, 0xFD}, "BBC $20.5,$0400"},
      {{0xDE, 0x08, 0x02}, "CBNE $08+X,$0405"},
      {{0xAA, 0x34, 0xB2}, "MOV1 C,$1234.5"},
      {{0x6A, 0xFF, 0xFF}, "AND1 C,/$1FFF.7"},
      {{0x4F, 0xC0}, "PCALL $C0"},
      {{0xA1}, "TCALL 10"},
      {{0xDA, 0xF4}, "MOVW $F4,YA"},
      {{0x9E}, "DIV YA,X"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> memory(0x10000);
    std::copy(c.bytes.begin(), c.bytes.end(), memory.begin() + 0x400);
    EXPECT_EQ(disassemble(0x400, [&](std::uint16_t a) { return memory[a]; }), c.text);
  }
}

}  // namespace
}  // namespace kantelo::emu
