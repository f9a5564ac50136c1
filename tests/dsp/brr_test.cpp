#include "emu/brr.h"

#include <gtest/gtest.h>

#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

// The prediction filters written out as the chip's documentation gives them, on plain 15-bit
// samples: a second derivation to hold the decoder's doubled-value arithmetic against.
int referenceSample(int nibble, int header, int old, int older) {
  const int shift = header >> 4;
  int s = shift <= 12 ? (nibble << shift) >> 1 : (nibble < 0 ? -2048 : 0);
  switch ((header >> 2) & 3) {
    case 1:
      s += old + ((-old) >> 4);
      break;
    case 2:
      s += old * 2 + ((-old * 3) >> 5) - older + (older >> 4);
      break;
    case 3:
      s += old * 2 + ((-old * 13) >> 6) - older + ((older * 3) >> 4);
      break;
  }
  s = s < -32768 ? -32768 : s > 32767 ? 32767 : s;
  return static_cast<std::int16_t>(s * 2) >> 1;  // 15 bits
}

TEST(Brr, EachFilterMatchesItsCoefficients) {
  for (int filter = 0; filter < 4; ++filter)
    for (int shift : {0, 4, 11, 12, 13, 15})
      for (int nibble = -8; nibble < 8; ++nibble)
        for (int old : {-16384, -9000, -1, 0, 1, 77, 12345, 16383})
          for (int older : {-16384, -300, 0, 5, 16383}) {
            const int header = shift << 4 | filter << 2;
            EXPECT_EQ(decodeBrrSample(nibble, header, old * 2, older * 2) >> 1,
                      referenceSample(nibble, header, old, older))
                << "filter " << filter << " shift " << shift << " nibble " << nibble << " old " << old
                << " older " << older;
          }
}

TEST(Brr, ShiftsAndClamping) {
  struct Case {
    int nibble, header, old, older, expected;  // 15-bit values
  } cases[] = {
      {7, 0xC0, 0, 0, 14336},          // 7 << 12 >> 1
      {-8, 0xC0, 0, 0, -16384},        // the most negative a block gives unfiltered
      {7, 0xD0, 0, 0, 0},              // invalid shifts: 0 for positive nibbles...
      {-1, 0xF0, 0, 0, -2048},         // ...and -2048 for negative ones
      {7, 0xC4, 16383, 0, -3073},      // a 16-bit sum above 15 bits wraps negative
      {7, 0xC8, 16383, -16384, -1},    // above 16 bits it saturates first (32767 -> -1)
      {-8, 0xC8, -16384, 16383, 0},    // and below (-32768 -> 0)
      {3, 0x5C, 8000, -8000, -11845},  // filter 3, shift 5
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeBrrSample(c.nibble, c.header, c.old * 2, c.older * 2) >> 1, c.expected)
        << "nibble " << c.nibble << " header " << c.header;
}

// A decode of four samples gives what the filters give sample by sample, for every filter, each
// place in the ring, and shifts valid and invalid; the extreme nibbles drive the sums into
// saturation at both ends.
TEST(Brr, FourSamplesDecodeAsOneByOne) {
  for (int header = 0; header < 256; header += 4)
    for (int pos : {0, 4, 8})
      for (int pattern : {0x7E29, 0x7777, 0x8888, 0x7F80}) {
        std::array<std::int32_t, 24> ring{};
        for (int i = 0; i < 24; ++i)
          ring[static_cast<std::size_t>(i)] = ((i * 7919 + header * 104729) % 65536 - 32768) & ~1;
        auto expected = ring;
        const int nibbles = pattern == 0x7E29 ? pattern ^ header * 0x0101 : pattern;
        for (int i = 0; i < 4; ++i) {
          const int nibble = static_cast<std::int16_t>(nibbles << (4 * i) & 0xFFFF) >> 12;
          const auto at = static_cast<std::size_t>(pos + i);
          expected[at] = expected[at + 12] =
              decodeBrrSample(nibble, header, expected[at + 11], expected[at + 10]);
        }
        decodeBrr(&ring[static_cast<std::size_t>(pos)], nibbles, header);
        EXPECT_EQ(ring, expected) << "header " << header << " at " << pos << " nibbles " << nibbles;
      }
}

// End and loop as a playing voice meets them.
TEST(Brr, EndWithLoopJumpsAndEndAloneSilences) {
  for (bool loop : {true, false}) {
    testing::DspFixture f;
    // Block 1 at $0300: full-scale nibbles; block 2 at $0309 ends; the loop address is $0400.
    f.ram[0x0300] = 0xC0;
    for (int i = 1; i < 9; ++i) f.ram[0x0300 + i] = 0x77;
    f.ram[0x0309] = 0xC0 | (loop ? 0x03 : 0x01);
    for (int i = 1; i < 9; ++i) f.ram[0x0309 + i] = 0x77;
    f.ram[0x0400] = 0xC3;  // loops on itself
    for (int i = 1; i < 9; ++i) f.ram[0x0400 + i] = 0x11;
    f.setDirectory(0, 0x0300, 0x0400);
    f.voiceReg(0, dspreg::kPitchH, 0x10);  // one sample per output sample
    f.voiceReg(0, dspreg::kGain, 0x7F);
    f.voiceReg(0, dspreg::kVolL, 0x7F);
    f.dsp.write(dspreg::kMvolL, 0x7F);
    f.dsp.write(dspreg::kEndx, 0);
    f.keyOn(1);
    EXPECT_EQ(f.dsp.read(dspreg::kEndx) & 1, 0);
    f.samples(40);  // two blocks of 16 samples and then some
    EXPECT_EQ(f.dsp.read(dspreg::kEndx) & 1, 1) << "loop " << loop;
    if (loop) {
      EXPECT_EQ(f.dsp.voice(0).brrAddress, 0x0400);
      EXPECT_EQ(f.dsp.voice(0).env, 0x7F0);
      // The loop block's nibbles: 1 << 12 >> 1, held doubled in the ring.
      f.samples(32);
      EXPECT_EQ(f.dsp.voice(0).buffer[0], 0x1000);
    } else {
      EXPECT_EQ(f.dsp.voice(0).env, 0);
      EXPECT_EQ(f.dsp.voice(0).envMode, EnvMode::Release);
      const auto out = f.samples(8);
      for (std::int16_t s : out) EXPECT_EQ(s, 0);
    }
  }
}

}  // namespace
}  // namespace kantelo::emu
