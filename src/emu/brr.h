#pragma once
// BRR (bit rate reduction) samples: 9-byte blocks of one header and sixteen 4-bit samples. The
// header's high nibble is a shift, bits 2-3 choose one of four prediction filters, bit 1 is
// "loop" and bit 0 "end".

#include <cstdint>
#include <type_traits>

#include "emu/dsp_clamp.h"

namespace kantelo::emu {

inline constexpr int kBrrBlockSize = 9;

// How a header scales its nibbles (-8..7): shifted left by its shift, then halved. Shifts 13-15
// are invalid on the chip: they give 0, or -2048 for negative nibbles, which is the nibble's
// sign alone shifted by 12. Worked out once per block, so each sample takes three shifts.
struct BrrScale {
  int signOnly, shift;
  explicit BrrScale(int header)
      : signOnly(header >> 4 > 12 ? 3 : 0), shift(header >> 4 > 12 ? 12 : header >> 4) {}
  int operator()(int nibble) const { return (nibble >> signOnly << shift) >> 1; }
};

// A scaled nibble plus the prediction of filter Filter (0-3) from the two samples decoded before
// it as the voice's ring holds them (15-bit values, doubled). Returns the value to store the same way.
template <int Filter>
inline int predictBrrSample(int scaled, int previous, int beforePrevious) {
  int s = scaled;
  const int p1 = previous;
  const int p2 = beforePrevious >> 1;
  if constexpr (Filter == 1)  // 15/16 of the previous sample
    s += (p1 >> 1) + ((-p1) >> 5);
  else if constexpr (Filter == 2)  // 61/32 of the previous minus 15/16 of the one before
    s += p1 - p2 + (p2 >> 4) + ((p1 * -3) >> 6);
  else if constexpr (Filter == 3)  // 115/64 of the previous minus 13/16 of the one before
    s += p1 - p2 + ((p1 * -13) >> 7) + ((p2 * 3) >> 4);
  // Saturated to 16 bits, then held at 15: the doubling drops the top bit.
  return static_cast<std::int16_t>(clamp16(s) * 2);
}

// Calls decode with the header's filter as a constant (std::integral_constant<int, 0..3>), so
// that a block's four samples choose their filter once.
template <class Decode>
inline void withBrrFilter(int header, Decode&& decode) {
  switch ((header >> 2) & 3) {
    case 0:
      decode(std::integral_constant<int, 0>{});
      break;
    case 1:
      decode(std::integral_constant<int, 1>{});
      break;
    case 2:
      decode(std::integral_constant<int, 2>{});
      break;
    default:
      decode(std::integral_constant<int, 3>{});
      break;
  }
}

// One decoded sample. nibble: -8..7; previous, beforePrevious and the result as for
// predictBrrSample.
inline int decodeBrrSample(int nibble, int header, int previous, int beforePrevious) {
  int s = 0;
  withBrrFilter(header, [&](auto filter) {
    s = predictBrrSample<filter()>(BrrScale(header)(nibble), previous, beforePrevious);
  });
  return s;
}

}  // namespace kantelo::emu
