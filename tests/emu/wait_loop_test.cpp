// The contract of the wait-loop fast path (see wait_loop.h): the run loop passes over the rounds of
// a loop that are bound to repeat. Each program here runs twice, once on the plain run loop and once
// with an instruction hook, which steps every instruction; the two must end in the same state, bit
// for bit, whatever the loop polls.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "support/apu_state.h"

namespace kantelo::emu {
namespace {

constexpr std::uint16_t kProgram = 0x0200;

struct WaitProgram {
  std::string name;
  std::vector<std::uint8_t> code;  // at kProgram
  std::vector<std::pair<std::uint8_t, std::uint8_t>> dspRegisters;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ram;
};

// Timer 0 at target 3 polled from a subroutine that also reads port 0, as a song's main loop
// would; each tick read is added up at $10, the last port value kept at $11.
const WaitProgram kTimerPoll{
    "timer counter polled through a call",
    {
        0x8F, 0x03, 0xFA,                                                  // MOV $FA,#3
        0x8F, 0x01, 0xF1,                                                  // MOV $F1,#1
        0x3F, 0x20, 0x02,                                                  // loop: CALL sub
        0xEB, 0xFD,                                                        // MOV Y,$FD
        0xF0, 0xF9,                                                        // BEQ loop
        0xDD,                                                              // MOV A,Y
        0x60,                                                              // CLRC
        0x84, 0x10,                                                        // ADC A,$10
        0xC4, 0x10,                                                        // MOV $10,A
        0xD8, 0x11,                                                        // MOV $11,X
        0x2F, 0xEF,                                                        // BRA loop
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xF4,  // sub ($0220): MOV X,$F4
        0x6F,                                                              // RET
    },
    {},
    {}};

// Port 0 polled until the host changes it, then echoed on port 1; timer 2 polled alongside.
const WaitProgram kPortPoll{"port polled until the host writes it",
                            {
                                0x8F, 0x05, 0xFC,  // MOV $FC,#5
                                0x8F, 0x04, 0xF1,  // MOV $F1,#4
                                0xE4, 0xF4,        // loop: MOV A,$F4
                                0x64, 0x12,        // CMP A,$12
                                0xF0, 0xFA,        // BEQ loop
                                0xC4, 0x12,        // MOV $12,A
                                0xC4, 0xF5,        // MOV $F5,A
                                0xE4, 0xFF,        // MOV A,$FF
                                0x60,              // CLRC
                                0x84, 0x13,        // ADC A,$13
                                0xC4, 0x13,        // MOV $13,A
                                0x2F, 0xED,        // BRA loop
                            },
                            {},
                            {}};

// The loop waits on a byte in the middle of the echo buffer until the S-DSP's echo writes reach it
// with silence; the program notes timer 2's count at each exit in $40+, and puts the byte back.
const WaitProgram kEchoPoll{"byte the echo writes polled",
                            {
                                0x8F, 0x01, 0xFC,  // MOV $FC,#1
                                0x8F, 0x04, 0xF1,  // MOV $F1,#4
                                0xE5, 0x00, 0x34,  // loop: MOV A,$3400
                                0x68, 0x55,        // CMP A,#$55
                                0xF0, 0xF9,        // BEQ loop
                                0xE4, 0xFF,        // MOV A,$FF
                                0xD4, 0x40,        // MOV $40+X,A
                                0x3D,              // INC X
                                0xE8, 0x55,        // MOV A,#$55
                                0xC5, 0x00, 0x34,  // MOV $3400,A
                                0x2F, 0xED,        // BRA loop
                            },
                            {{dspreg::kEsa, 0x30}, {dspreg::kEdl, 0x01}, {dspreg::kFlg, 0x00}},
                            {{0x3400, 0x55}}};

// Voices 0 and 1 play a one-block looping sample (directory at $3000, the block at $3100) at two
// pitches, so that the S-DSP's status registers change as the programs below poll them (voice 0's
// ENDX bit is decided in the sample before the one it shows in, the others' in the same one).
std::vector<std::pair<std::uint8_t, std::uint8_t>> playingVoices(std::uint8_t adsr0) {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> regs{
      {dspreg::kDir, 0x30}, {dspreg::kMvolL, 0x40}, {dspreg::kMvolR, 0x40}, {dspreg::kFlg, 0x20}};
  for (std::uint8_t v : {0x00, 0x10})
    for (auto [reg, value] : {std::pair{dspreg::kPitchH, v ? 0x0B : 0x10},
                              {dspreg::kVolL, 0x40},
                              {dspreg::kVolR, 0x40},
                              {dspreg::kAdsr0, adsr0},
                              {dspreg::kGain, 0x7F}})
      regs.emplace_back(static_cast<std::uint8_t>(v + reg), static_cast<std::uint8_t>(value));
  regs.emplace_back(dspreg::kKon, 0x03);
  return regs;
}
const std::vector<std::pair<std::uint16_t, std::uint8_t>> kLoopingBlock{
    {0x3000, 0x00}, {0x3001, 0x31}, {0x3002, 0x00}, {0x3003, 0x31}, {0x3100, 0xB3},
    {0x3101, 0x17}, {0x3102, 0x2F}, {0x3103, 0x7E}, {0x3104, 0x91}, {0x3105, 0x08},
    {0x3106, 0xC4}, {0x3107, 0x5A}, {0x3108, 0xF3}};

// ENDX polled through $F2/$F3 until it changes; the program keeps each new value at $20 and timer
// 2's count at the change in $40+, and clears ENDX by a write once voice 0's block has ended, as a
// driver waiting for a sample to finish does.
const WaitProgram kEndxPoll{"ENDX polled and cleared",
                            {
                                0x8F, 0x01, 0xFC,  // MOV $FC,#1
                                0x8F, 0x04, 0xF1,  // MOV $F1,#4
                                0x8F, 0x7C, 0xF2,  // MOV $F2,#$7C
                                0xE4, 0xF3,        // loop: MOV A,$F3
                                0x64, 0x20,        // CMP A,$20
                                0xF0, 0xFA,        // BEQ loop
                                0xC4, 0x20,        // MOV $20,A
                                0xE4, 0xFF,        // MOV A,$FF
                                0xD4, 0x40,        // MOV $40+X,A
                                0x3D,              // INC X
                                0xE4, 0x20,        // MOV A,$20
                                0x28, 0x01,        // AND A,#$01
                                0xF0, 0xED,        // BEQ loop
                                0xC4, 0xF3,        // MOV $F3,A
                                0x8F, 0x00, 0x20,  // MOV $20,#0
                                0x2F, 0xE6,        // BRA loop
                            },
                            playingVoices(0x00),
                            kLoopingBlock};

// Voice 0's ENVX polled while its attack raises it; each new value is kept at $21 and counted at
// $22.
const WaitProgram kEnvxPoll{"ENVX polled during an attack",
                            {
                                0x8F, 0x08, 0xF2,  // MOV $F2,#$08
                                0xE4, 0xF3,        // loop: MOV A,$F3
                                0x64, 0x21,        // CMP A,$21
                                0xF0, 0xFA,        // BEQ loop
                                0xC4, 0x21,        // MOV $21,A
                                0xAB, 0x22,        // INC $22
                                0x2F, 0xF4,        // BRA loop
                            },
                            playingVoices(0x85),
                            kLoopingBlock};

// A loop that stores a new value each round is no wait loop.
const WaitProgram kCounting{"loop that counts in memory",
                            {
                                0xAB, 0x20,  // loop: INC $20
                                0xE4, 0xF4,  // MOV A,$F4
                                0xF0, 0xFA,  // BEQ loop
                                0x2F, 0xF8,  // BRA loop
                            },
                            {},
                            {}};

// The CPU waits for the host, then halts.
const WaitProgram kSleepAfterWait{"wait for the host, then SLEEP",
                                  {
                                      0xE4, 0xF4,  // loop: MOV A,$F4
                                      0xF0, 0xFC,  // BEQ loop
                                      0xEF,        // SLEEP
                                  },
                                  {},
                                  {}};

void load(Apu& apu, const WaitProgram& program) {
  std::copy(program.code.begin(), program.code.end(), apu.ram().begin() + kProgram);
  for (const auto& [address, value] : program.ram) apu.ram()[address] = value;
  for (const auto& [reg, value] : program.dspRegisters) {
    apu.cpuWrite(0xF2, reg);
    apu.cpuWrite(0xF3, value);
  }
  apu.cpuWrite(0xF1, 0x00);  // boot ROM off: the echo may write anywhere
  apu.regs().pc = kProgram;
}

TEST(WaitLoopContract, PassingOverRoundsLeavesTheStateSteppingGives) {
  for (const WaitProgram* program :
       {&kTimerPoll, &kPortPoll, &kEchoPoll, &kEndxPoll, &kEnvxPoll, &kCounting, &kSleepAfterWait}) {
    SCOPED_TRACE(program->name);
    Apu plain;
    Apu stepped;
    constexpr std::size_t kFrames = 2000;
    std::vector<std::int16_t> plainOut(2 * kFrames), steppedOut(2 * kFrames);
    plain.setOutput(plainOut.data(), kFrames);
    stepped.setOutput(steppedOut.data(), kFrames);
    load(plain, *program);
    load(stepped, *program);
    stepped.setInstructionHook([](const Apu&) {});
    // Runs of many lengths, some ending inside a round, with the host writing port 0 in between.
    std::uint64_t length = 1;
    for (int i = 0; i < 600; ++i) {
      length = (length * 37 + 11) % 700 + 1;
      plain.run(length);
      stepped.run(length);
      if (i % 7 == 3) {
        plain.writePort(0, static_cast<std::uint8_t>(i));
        stepped.writePort(0, static_cast<std::uint8_t>(i));
      }
    }
    // The S-DSP is run lazily, up to a sample behind the CPU, and not always to the same cycle on
    // both ways: both are brought up to the CPU before they are compared.
    plain.syncDsp();
    stepped.syncDsp();
    kantelo::testing::expectSameState(plain, stepped);
    EXPECT_EQ(plainOut, steppedOut);
  }
}

}  // namespace
}  // namespace kantelo::emu
