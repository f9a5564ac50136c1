#pragma once
// One SPC700 instruction as text, for traces and test failure messages.

#include <cstdint>
#include <functional>
#include <string>

namespace kantelo::emu {

// The instruction at pc in the usual SPC700 notation, e.g. "MOV A,[$12+X]", "BNE $0400",
// "MOV1 C,$1234.5". Branch targets are absolute. readByte gives the memory the bytes come from.
std::string disassemble(std::uint16_t pc, const std::function<std::uint8_t(std::uint16_t)>& readByte);

}  // namespace kantelo::emu
