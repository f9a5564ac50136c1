#pragma once
// The SPC700 opcode map as data: what each opcode is called, what its operands look like, how many
// bytes it takes and how many cycles it runs when a branch is not taken (a taken branch adds two).
// The disassembler renders from it; the tests hold the core's bus cycles against it.

#include <array>
#include <cstdint>

namespace kantelo::emu {

struct Spc700Opcode {
  const char* mnemonic;
  // The operands as printed, with placeholders for the instruction bytes: a lowercase letter for the
  // kind of operand followed by the index of its (first) byte in the instruction, 1 or 2:
  //   d = direct-page address, i = immediate, a = absolute address, m = 13-bit address with a bit
  //   number in the top three bits, r = branch offset, u = PCALL's offset into page $FF.
  const char* operands;
  std::uint8_t length;  // bytes, the opcode included
  std::uint8_t cycles;  // base cycle count
};

extern const std::array<Spc700Opcode, 256> kSpc700Opcodes;

}  // namespace kantelo::emu
