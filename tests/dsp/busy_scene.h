#pragma once
// The scene the S-DSP's fast paths are held to the clock-by-clock schedule in (whole_sample_test.cpp,
// lazy_catch_up_test.cpp).

#include <cstdint>

#include "dsp_fixture.h"

namespace kantelo::emu::testing {

// The GAIN of voices 0, 2, 4 and 6 (the others use ADSR) before and after sample 700.
inline constexpr int kGains[4][2] = {{0x60, 0xB4}, {0xC8, 0x98}, {0xDA, 0x40}, {0xFA, 0xE0}};

// Eight voices on eight different samples (every filter, loops, an end, an invalid shift), with
// pitch modulation, noise, envelopes of every kind, and an echo buffer that overwrites the
// directory and voice 0's sample while it plays.
inline void busyScene(DspFixture& f) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0xFF; };
  for (int v = 0; v < 8; ++v) {
    const int start = v == 0 ? 0x0800 : 0x1000 + v * 0x100;
    for (int b = 0; b < 6; ++b) {
      const int filter = (v + b) & 3;
      const int shift = v == 5 && b == 2 ? 14 : 6 + (v + b) % 6;
      const int flags = b == 5 ? (v == 3 ? 1 : 3) : 0;  // voice 3 ends, the others loop
      f.ram[start + b * 9] = static_cast<std::uint8_t>(shift << 4 | filter << 2 | flags);
      for (int i = 1; i < 9; ++i) f.ram[start + b * 9 + i] = static_cast<std::uint8_t>(next());
    }
    f.setDirectory(v, start, start + 9);
    f.voiceReg(v, dspreg::kSrcn, v);
    f.voiceReg(v, dspreg::kPitchL, next());
    f.voiceReg(v, dspreg::kPitchH, (v == 6 ? 0xC0 : 0) | (0x04 + v * 3));  // bits 6-7 do not count
    f.voiceReg(v, dspreg::kVolL, static_cast<int>(next()));
    f.voiceReg(v, dspreg::kVolR, 0x50 - v * 8);
    f.voiceReg(v, dspreg::kAdsr0, v & 1 ? 0x8A + v : 0);
    f.voiceReg(v, dspreg::kAdsr1, 0x40 + v * 0x13);
    f.voiceReg(v, dspreg::kGain, kGains[v / 2][0]);
  }
  f.dsp.write(dspreg::kPmon, 0x24);
  f.dsp.write(dspreg::kNon, 0x40);
  f.dsp.write(dspreg::kEon, 0xB7);
  f.dsp.write(dspreg::kEfb, 0x5A);
  for (int t = 0; t < 8; ++t) f.dsp.write(static_cast<std::uint8_t>(t * 0x10 + dspreg::kFir), t * 23 - 60);
  f.dsp.write(dspreg::kEvolL, 0x40);
  f.dsp.write(dspreg::kEvolR, 0xC0);
  f.dsp.write(dspreg::kMvolL, 0x70);
  f.dsp.write(dspreg::kMvolR, 0x90);
  f.dsp.write(dspreg::kEsa, 0x02);  // $0200-$09FF
  f.dsp.write(dspreg::kEdl, 0x01);
  f.dsp.write(dspreg::kFlg, 0x1A);  // echo writes on, noise at rate 26
  auto image = f.dsp.registers();
  image[dspreg::kEndx] = 0xFF;  // for the first key-on to clear
  f.dsp.load(image);
}

}  // namespace kantelo::emu::testing
