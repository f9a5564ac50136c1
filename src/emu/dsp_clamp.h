#pragma once
// The chip's adders saturate at 16 bits.

#include <cstdint>

namespace kantelo::emu {

inline int clamp16(int value) {
  return value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value;
}

}  // namespace kantelo::emu
