#pragma once
// BRR (bit rate reduction) samples: 9-byte blocks of one header and sixteen 4-bit samples. The
// header's high nibble is a shift, bits 2-3 choose one of four prediction filters, bit 1 is
// "loop" and bit 0 "end".

#include <cstdint>

#include "emu/dsp_clamp.h"

namespace kantelo::emu {

inline constexpr int kBrrBlockSize = 9;

// One decoded sample. nibble: -8..7; previous, beforePrevious: the two samples decoded before it
// as the voice's ring holds them (15-bit values, doubled). Returns the value to store the same way.
inline int decodeBrrSample(int nibble, int header, int previous, int beforePrevious) {
  const int shift = header >> 4;
  // Shifts 13-15 are invalid on the chip: they give 0, or -2048 for negative nibbles.
  int s = shift <= 12 ? (nibble << shift) >> 1 : (nibble < 0 ? -2048 : 0);
  const int p1 = previous;
  const int p2 = beforePrevious >> 1;
  switch ((header >> 2) & 3) {
    case 1:  // 15/16 of the previous sample
      s += (p1 >> 1) + ((-p1) >> 5);
      break;
    case 2:  // 61/32 of the previous minus 15/16 of the one before
      s += p1 - p2 + (p2 >> 4) + ((p1 * -3) >> 6);
      break;
    case 3:  // 115/64 of the previous minus 13/16 of the one before
      s += p1 - p2 + ((p1 * -13) >> 7) + ((p2 * 3) >> 4);
      break;
    default:
      break;
  }
  // Saturated to 16 bits, then held at 15: the doubling drops the top bit.
  return static_cast<std::int16_t>(clamp16(s) * 2);
}

}  // namespace kantelo::emu
