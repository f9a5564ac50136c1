/*
 * Expands the opcode table's operand pattern for one instruction, replacing each letter-digit
 * placeholder with a value read through the caller's function and copying other characters as they
 * stand.
 */
#include "emu/disassembler.h"

#include <cstdio>

#include "emu/spc700_table.h"

namespace kantelo::emu {

namespace {

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "$%0*X", digits, value);
  return text;
}

}  // namespace

std::string disassemble(std::uint16_t pc, const std::function<std::uint8_t(std::uint16_t)>& readByte) {
  const Spc700Opcode& op = kSpc700Opcodes[readByte(pc)];
  const auto byte = [&](int index) -> unsigned { return readByte(static_cast<std::uint16_t>(pc + index)); };
  const auto word = [&](int index) { return byte(index) | byte(index + 1) << 8; };
  std::string text = op.mnemonic;
  if (*op.operands) text += ' ';
  for (const char* p = op.operands; *p; ++p) {
    const char kind = *p;
    if (kind < 'a' || kind > 'z' || p[1] < '1' || p[1] > '2') {
      text += kind;
      continue;
    }
    // The digit is the operand's byte offset from the opcode; stepping onto it here keeps the loop
    // from copying it.
    const int index = *++p - '0';
    switch (kind) {
      case 'd':
      case 'u':
        text += hex(byte(index), 2);
        break;
      case 'i':
        text += '#' + hex(byte(index), 2);
        break;
      case 'a':
        text += '!' + hex(word(index), 4);
        break;
      case 'm':
        // The top three bits are the bit number: $B234 gives $1234.5.
        text += hex(word(index) & 0x1FFF, 4) + '.' + std::to_string(word(index) >> 13);
        break;
      case 'r': {
        const auto offset = static_cast<std::int8_t>(byte(index));
        // Relative to the next instruction: at $0400 with length 2, $FE (-2) gives $0400. The cast
        // wraps at 64 KiB.
        text += hex(static_cast<std::uint16_t>(pc + op.length + offset), 4);
        break;
      }
    }
  }
  return text;
}

}  // namespace kantelo::emu
