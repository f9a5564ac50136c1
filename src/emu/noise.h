#pragma once
// The noise generator: a 15-bit linear feedback shift register, clocked at the FLG rate.

#include <cstdint>

namespace kantelo::emu {

// The register after one clock: shifts right, the new bit 14 is bit 0 XOR bit 1.
inline int nextNoise(int noise) {
  int feedback = (noise << 13) ^ (noise << 14);
  return (feedback & 0x4000) ^ (noise >> 1);
}

// The voice output a noise voice plays instead of its sample: the register as a signed 16-bit value, doubled.
inline int noiseSample(int noise) {
  return static_cast<std::int16_t>(noise * 2);
}

}  // namespace kantelo::emu
