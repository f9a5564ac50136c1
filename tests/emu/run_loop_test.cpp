// The contract of the APU's run loop (see ApuBusRun in apu_bus.h and Spc700::run): the threaded
// loop on the run's bus, with the clock in a register, the samples made at the end of the
// instruction they come due in and the fetches straight from RAM, must leave what the instruction
// hook's path leaves, one instruction a call with every fetch checked, wherever runs begin and end
// and wherever the code lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "emu/apu.h"
#include "emu/boot_rom.h"
#include "player/recording.h"
#include "support/apu_state.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

// The run loop keeps the clock in locals and makes a sample that comes due inside an instruction
// when it ends: where runs begin and end, and whether the hook path runs them, must not show.
TEST(RunLoopContract, RunsOfAnyLengthAndTheHookPathPlayTheSameSong) {
  KANTELO_REQUIRE_SHARED(testing::corpusDir());
  std::ifstream in(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  constexpr std::size_t kFrames = 4000;
  std::vector<std::int16_t> once(2 * kFrames), pieces(2 * kFrames);
  Apu a;
  Apu b;
  player::putFileState(a, file, EchoClear::Auto);
  player::putFileState(b, file, EchoClear::Auto);
  a.setOutput(once.data(), kFrames);
  b.setOutput(pieces.data(), kFrames);

  a.run(kFrames * kCyclesPerSample);
  std::uint64_t left = kFrames * kCyclesPerSample;
  for (std::uint64_t piece = 1; left > 0; piece = piece % 97 + 2) {
    const std::uint64_t n = std::min(piece, left);
    if (piece % 5 == 0)
      b.setInstructionHook([](const Apu&) {});
    else
      b.setInstructionHook({});
    b.run(n);
    left -= n;
  }

  EXPECT_EQ(a.outputFrames(), kFrames);
  EXPECT_EQ(b.outputFrames(), kFrames);
  EXPECT_EQ(once, pieces);
  EXPECT_EQ(a.cycles(), b.cycles());
  EXPECT_EQ(a.regs().pc, b.regs().pc);
  EXPECT_EQ(a.regs().psw, b.regs().psw);
  EXPECT_EQ(a.ram(), b.ram());
  EXPECT_EQ(a.dspRegisters(), b.dspRegisters());
}

// Runs two copies of the APU as load sets them up, one as it runs normally and one step by step
// with every fetch checked, and compares them after each of a few runs.
template <class Load>
void expectRunsAsStepByStep(Load load) {
  Apu run;
  Apu stepped;
  load(run);
  load(stepped);
  stepped.setInstructionHook([](const Apu&) {});
  for (const std::uint64_t cycles : {3u, 40u, 1000u, 20000u}) {
    run.run(cycles);
    stepped.run(cycles);
    kantelo::testing::expectSameState(run, stepped);
  }
}

// The run loop fetches straight from RAM and leaves instructions that lie elsewhere to single
// steps. Under the I/O page and the boot ROM the RAM holds other bytes than the CPU fetches there,
// so a fetch from RAM where a register or the ROM is read would go astray: the routine in the
// direct page runs on through the I/O page (whose registers all read 0 here: NOPs) to a RET at
// $0100, and a branch before the ROM takes its offset from the ROM's first byte. Run at once or
// step by step, all must come out the same.
TEST(RunLoopContract, CodeOutsidePlainRamRunsAsStepByStep) {
  const int branchTarget = kBootRomBase + 1 + static_cast<std::int8_t>(kBootRom[0]);
  ASSERT_LT(branchTarget, kBootRomBase - 3);
  ASSERT_GT(branchTarget, 0xFF00);
  auto load = [&](Apu& apu) {
    const std::uint8_t main[] = {
        0x3F, 0xE8, 0x00,  // CALL $00E8
        0x3F, 0xE8, 0x00,  // CALL $00E8
        0x5F, 0xBB, 0xFF,  // JMP $FFBB
    };
    const std::uint8_t directPage[] = {
        0xE4, 0xFD,  // $00E8: MOV A,$FD (a timer counter, 0 while the timer is off)
        0xAB, 0x20,  // INC $20
        0xCD, 0x34,  // MOV X,#$34
        0x00,        // NOP
        0xE8,        // $00EF: MOV A,#: the operand is TEST's 0
    };
    const std::uint8_t beforeRom[] = {
        0x8F, 0x55, 0x10,  // $FFBB: MOV $10,#$55
        0x00,              // NOP
        0x2F,              // $FFBF: BRA, the offset at $FFC0
    };
    const std::uint8_t intoRom[] = {0x5F, 0xC0, 0xFF};                        // JMP $FFC0
    std::fill(apu.ram().begin() + 0x00F0, apu.ram().begin() + 0x0100, 0xBC);  // INC A
    std::fill(apu.ram().begin() + kBootRomBase, apu.ram().end(), 0x00);
    std::copy(std::begin(main), std::end(main), apu.ram().begin() + 0x0200);
    std::copy(std::begin(directPage), std::end(directPage), apu.ram().begin() + 0x00E8);
    apu.ram()[0x0100] = 0x6F;  // RET
    std::copy(std::begin(beforeRom), std::end(beforeRom), apu.ram().begin() + 0xFFBB);
    std::copy(std::begin(intoRom), std::end(intoRom), apu.ram().begin() + branchTarget);
    apu.regs().pc = 0x0200;
  };
  expectRunsAsStepByStep(load);
  Apu apu;
  load(apu);
  apu.run(20000);
  EXPECT_EQ(apu.ram()[0x20], 2);           // both calls came back
  EXPECT_EQ(apu.ram()[0x10], 0x55);        // the last instruction before $FFBF ran
  EXPECT_GE(apu.regs().pc, kBootRomBase);  // in the boot ROM's wait for the host
}

// Straight-line code that climbs into the boot ROM, with no jump to look at on the way: only the
// run's deadlines see it come near. MOV A,#imm fetches a byte a cycle, as fast as code can; the
// RAM under the boot ROM holds NOPs, which a plain fetch would run instead of the ROM.
TEST(RunLoopContract, StraightLineCodeRunsIntoTheBootRomAsStepByStep) {
  // Starts a byte apart meet the run's deadlines at every distance from the boot ROM.
  for (int start = kBootRomBase - 0x80; start < kBootRomBase - 0x20; ++start) {
    SCOPED_TRACE(start);
    const auto load = [start](Apu& apu) {
      std::fill(apu.ram().begin() + start, apu.ram().begin() + kBootRomBase, 0xE8);  // MOV A,#$E8
      std::fill(apu.ram().begin() + kBootRomBase, apu.ram().end(), 0x00);
      apu.regs().pc = static_cast<std::uint16_t>(start);
    };
    expectRunsAsStepByStep(load);
    Apu apu;
    load(apu);
    apu.run(0x10000 * 2);
    EXPECT_GE(apu.regs().pc, kBootRomBase);  // in the boot ROM's wait for the host
  }
}

}  // namespace
}  // namespace kantelo::emu
