#pragma once
// The chip's adders saturate at 16 bits.

#include <cstdint>

namespace kantelo::emu {

// Out of line and cold, so that the compiler keeps the common case of clamp16 to one compare and
// branch instead of selecting between both limits on every call.
[[gnu::noinline, gnu::cold]] inline int saturate16(int value) {
  return value < 0 ? INT16_MIN : INT16_MAX;
}

inline int clamp16(int value) {
  return static_cast<std::int16_t>(value) == value ? value : saturate16(value);
}

}  // namespace kantelo::emu
