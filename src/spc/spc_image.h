#pragma once
// One SPC snapshot in memory for the length of one load. The DSP registers are not here: the main
// window owns them (MainState::DSPRegs) because they outlive the load.

#include <array>
#include <cstdint>

namespace kantelo {

struct SpcImage {
  std::uint8_t PCL = 0;                     // program counter, low byte
  std::uint8_t PCH = 0;                     // program counter, high byte
  std::uint8_t A = 0;                       // accumulator
  std::uint8_t X = 0;                       // X register
  std::uint8_t Y = 0;                       // Y register
  std::uint8_t PSW = 0;                     // program status word
  std::uint8_t SP = 0;                      // stack pointer; next free stack byte at $0100 + SP
  std::array<std::uint8_t, 65536> RAM{};    // audio RAM by APU address, I/O bytes $F0-$FF included
  std::array<std::uint8_t, 64> ExtraRAM{};  // the RAM at $FFC0-$FFFF that the IPL ROM covers
};

}  // namespace kantelo
