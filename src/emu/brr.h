#pragma once
// BRR (bit rate reduction) samples: 9-byte blocks of one header and sixteen 4-bit samples. The
// header's high nibble is a shift, bits 2-3 choose one of four prediction filters, bit 1 is
// "loop" and bit 0 "end".

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "emu/dsp_clamp.h"

namespace kantelo::emu {

inline constexpr int kBrrBlockSize = 9;

// How a header scales its nibbles (-8..7): shifted left by its shift, then halved. Shifts 13-15
// are invalid on the chip: they give 0, or -2048 for negative nibbles, which is the nibble's
// sign alone shifted by 12. A table by shift and the nibble's four bits: one load a sample in
// place of two shifts by a variable count, which x86 makes several steps of.
inline constexpr auto kBrrScaled = [] {
  std::array<std::array<std::int16_t, 16>, 16> table{};
  for (int shift = 0; shift < 16; ++shift)
    for (int bits = 0; bits < 16; ++bits) {
      const int nibble = bits >= 8 ? bits - 16 : bits;
      table[static_cast<std::size_t>(shift)][static_cast<std::size_t>(bits)] =
          static_cast<std::int16_t>(shift > 12 ? (nibble >> 3) * 2048 : (nibble << shift) >> 1);
    }
  return table;
}();
inline int brrScaled(int header, int nibble) {
  return kBrrScaled[static_cast<std::size_t>(header >> 4 & 15)][static_cast<std::size_t>(nibble & 15)];
}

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
    s = predictBrrSample<filter()>(brrScaled(header, nibble), previous, beforePrevious);
  });
  return s;
}

// Filters 1-3 as one sum of products, for the decode below: the prediction from the previous
// sample p1 and the one before, p2 (as predictBrrSample takes them) is
//   (p1 * a >> 1) + (p1 * b >> 7) + p2 * d + (p2 * e >> 4),
// each product exact and each shift flooring as the filters' own terms do (b scaled up to the
// common shift: -p1 >> 5 is -4 * p1 >> 7, and -3 * p1 >> 6 is -6 * p1 >> 7).
struct BrrFilterTerms {
  std::int32_t a, b, d, e;
};
inline constexpr std::array<BrrFilterTerms, 3> kBrrFilterTerms = {{
    {1, -4, 0, 0},    // 1: 15/16 of the previous sample
    {2, -6, -1, 1},   // 2: 61/32 of the previous minus 15/16 of the one before
    {2, -13, -1, 3},  // 3: 115/64 of the previous minus 13/16 of the one before
}};

// One decode: the four samples of a block's byte pair (nibbles, 16 bits, the first sample in the
// top nibble) under its header, into a voice's ring (see Dsp::Voice::buffer) at ring[0..3] and the
// copy 12 entries on, after the two samples before them at ring[11] and ring[10]. The samples are
// one chain of dependent steps: the two before stay in registers from one step to the next rather
// than going through the ring. Filters 1-3 enter as the products above rather than as a branch
// each: in songs whose blocks mix the filters, which one comes next is hard to foresee, and a wrong
// guess cost more than the products (songs that keep to one filter lose a little, about 3% of their
// time). Unfiltered pairs, which some songs use throughout, have no products to take and keep a
// path of their own. (Two voices' decodes interleaved, so that their chains run side by side, or a
// whole sample's decodes run together at its end, came out slower: the CPU overlaps the chains on
// its own, and the list of decodes cost more than it saved.)
inline void decodeBrr(std::int32_t* ring, int nibbles, int header) {
  const std::int16_t* scaled = kBrrScaled[static_cast<std::size_t>(header >> 4 & 15)].data();
  const int filter = header >> 2 & 3;
  if (filter == 0) {  // no prediction: the samples stand alone
    for (int i = 0; i < 4; ++i)
      ring[i] = ring[i + 12] = static_cast<std::int16_t>(scaled[nibbles >> (12 - 4 * i) & 15] * 2);
    return;
  }
  const BrrFilterTerms& f = kBrrFilterTerms[static_cast<std::size_t>(filter - 1)];
  int previous = ring[11], beforePrevious = ring[10];
  for (int i = 0; i < 4; ++i) {
    const int p2 = beforePrevious >> 1;
    const int older = scaled[nibbles >> (12 - 4 * i) & 15] + p2 * f.d + ((p2 * f.e) >> 4);
    const int s = older + ((previous * f.a) >> 1) + ((previous * f.b) >> 7);
    const int stored = static_cast<std::int16_t>(clamp16(s) * 2);
    ring[i] = ring[i + 12] = stored;
    beforePrevious = std::exchange(previous, stored);
  }
}

}  // namespace kantelo::emu
