// A run without sound and its guard (soundless_guard.h): the guard trips on the first read of what
// only the sound changes, the registers the S-DSP changes itself and the bytes its echo may have
// written, and on nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emu/apu.h"

namespace kantelo::emu {
namespace {

constexpr std::uint16_t kProgram = 0x0200;
using Registers = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// MOV $F2,#reg / loop: MOV A,$F3 / BRA loop
std::vector<std::uint8_t> readsRegister(std::uint8_t reg) {
  return {0x8F, reg, 0xF2, 0xE4, 0xF3, 0x2F, 0xFC};
}
// MOV A,!address / SLEEP, after the S-DSP writes in set (MOV $F2,#reg / MOV $F3,#value): one read,
// in the same stretch of the run loop as the writes, which a busy loop before them makes long (the
// run pauses less often in code that does not wait).
std::vector<std::uint8_t> readsRam(std::uint16_t address, const Registers& set = {}) {
  std::vector<std::uint8_t> code = {
      0x8D, 0x10,  // MOV Y,#16
      0xCD, 0x00,  // outer: MOV X,#0
      0x1D,        // inner: DEC X
      0xD0, 0xFD,  // BNE inner
      0xDC,        // DEC Y
      0xD0, 0xF8,  // BNE outer
  };
  for (const auto& [reg, value] : set) code.insert(code.end(), {0x8F, reg, 0xF2, 0x8F, value, 0xF3});
  code.insert(code.end(),
              {0xE5, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 0xEF});
  return code;
}

const Registers kEchoAt80{{0x6D, 0x80}, {0x7D, 0x01}, {0x6C, 0x00}};  // ESA $80, 2 KiB, writes on

struct Case {
  std::string name;
  Registers before;  // S-DSP registers as the run without sound starts
  std::vector<std::uint8_t> code;
  bool trips;
  std::uint16_t watchFrom = kBootRomBase;  // given
  std::uint16_t wantWatchFrom = kBootRomBase;
};

TEST(Soundless, TheGuardTripsOnReadsOfWhatOnlySoundChanges) {
  const Registers echoOff80{{0x6D, 0x80}};
  const Registers turnOn{{0x7D, 0x01}, {0x6C, 0x00}};
  const Case cases[] = {
      {"a voice's volume reads as written", {}, readsRegister(0x00), false},
      {"ENDX", {}, readsRegister(0x7C), true},
      {"ENVX of voice 3", {}, readsRegister(0x38), true},
      {"OUTX of voice 1 through its mirror at $99", {}, readsRegister(0x99), true},
      {"the echo buffer's last byte", kEchoAt80, readsRam(0x87FF), true, kBootRomBase, 0x8000},
      {"the byte after the echo buffer", kEchoAt80, readsRam(0x8800), false, kBootRomBase, 0x8000},
      {"the echo buffer with its writes off throughout", {}, readsRam(0x8000, echoOff80), false},
      {"the echo turned on below the bound", echoOff80, readsRam(0x8800, turnOn), true, kBootRomBase, 0x8000},
      {"the echo turned on, watched from the start", echoOff80, readsRam(0x8400, turnOn), true, 0x8000,
       0x8000},
      {"after the echo turned on, watched", echoOff80, readsRam(0x8800, turnOn), false, 0x8000, 0x8000},
      {"the buffer the echo left for another", kEchoAt80, readsRam(0x8000, {{0x6D, 0x90}}), true,
       kBootRomBase, 0x8000},
      {"the four bytes a zero length leaves",
       {{0x6D, 0x80}, {0x6C, 0x00}},
       readsRam(0x8003),
       true,
       kBootRomBase,
       0x8000},
      {"past those four bytes", {{0x6D, 0x80}, {0x6C, 0x00}}, readsRam(0x8004), false, kBootRomBase, 0x8000},
      {"the echo in page 0, which the bus does not watch", {{0x6C, 0x00}}, readsRam(0x9000), true},
  };
  // By the run loop, and by the instruction hook's single steps, which read over the other path.
  for (const bool stepped : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (stepped ? ", stepped" : ""));
      Apu apu;
      if (stepped) apu.setInstructionHook([](const Apu&) {});
      std::copy(c.code.begin(), c.code.end(), apu.ram().begin() + kProgram);
      for (const auto& [reg, value] : c.before) {
        apu.cpuWrite(0xF2, reg);
        apu.cpuWrite(0xF3, value);
      }
      apu.cpuWrite(0xF1, 0x00);  // boot ROM off
      apu.regs().pc = kProgram;
      apu.setSoundless(true, c.watchFrom);
      apu.run(1024 * kCyclesPerSample);
      EXPECT_EQ(apu.soundlessTripped(), c.trips);
      EXPECT_EQ(apu.soundlessWatchFrom(), c.wantWatchFrom);
    }
}

}  // namespace
}  // namespace kantelo::emu
