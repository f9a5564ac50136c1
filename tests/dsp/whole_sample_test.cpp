// Whole samples run in their own order of tasks; they must leave exactly what the clock by clock
// schedule leaves, in the output, the RAM the echo writes and every register and voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

using testing::DspFixture;

// Eight voices on eight different samples (every filter, loops, an end, an invalid shift), with
// pitch modulation, noise, envelopes of every kind, and an echo buffer that overwrites the
// directory and voice 0's sample while it plays.
// The GAIN of voices 0, 2, 4 and 6 (the others use ADSR) before and after sample 700.
constexpr int kGains[4][2] = {{0x60, 0xB4}, {0xC8, 0x98}, {0xDA, 0x40}, {0xFA, 0xE0}};

void busyScene(DspFixture& f) {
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

// Runs the scene for a while, with key-ons, key-offs and ENDX clears between runs, advancing
// each sample in pieces of `piece` clocks (0: whole samples).
struct Result {
  std::vector<std::int16_t> out;
  std::vector<std::uint8_t> ram;
  std::vector<std::array<std::uint8_t, 128>> regs;  // after each sample
  std::array<Dsp::Voice, 8> voices;
};
Result play(int piece) {
  DspFixture f;
  busyScene(f);
  constexpr int kSamples = 1200;
  Result r;
  r.out.resize(kSamples * 2);
  f.dsp.setOutput(r.out.data(), kSamples);
  for (int s = 0; s < kSamples; ++s) {
    if (s == 0 || s == 601) f.dsp.write(dspreg::kKon, 0xFF);
    if (s == 2 || s == 603) f.dsp.write(dspreg::kKon, 0);
    if (s == 400) f.dsp.write(dspreg::kKoff, 0x0F);
    if (s == 500) f.dsp.write(dspreg::kKoff, 0);
    if (s == 700)
      for (int v = 0; v < 8; v += 2) f.voiceReg(v, dspreg::kGain, kGains[v / 2][1]);
    if (s % 97 == 0) f.dsp.write(dspreg::kEndx, 0);
    // New sources between any two samples, through a key-on: voices 1 and 2 latch theirs in the
    // sample before.
    if (s > 590)
      for (int v : {1, 2, 5}) f.voiceReg(v, dspreg::kSrcn, (s + v) & 7);
    if (piece == 0)
      f.dsp.run(Dsp::kClocksPerSample);
    else
      for (int c = 0; c < Dsp::kClocksPerSample; c += piece)
        f.dsp.run(std::min(piece, Dsp::kClocksPerSample - c));
    r.regs.push_back(f.dsp.registers());
  }
  r.ram = f.ram;
  r.voices = f.dsp.voices;
  return r;
}

auto fields(const Dsp::Voice& v) {
  return std::tie(v.buffer, v.bufferPos, v.interpPos, v.brrAddress, v.brrOffset, v.konDelay, v.envMode, v.env,
                  v.hiddenEnv, v.envxOut);
}

TEST(WholeSample, SameAsClockByClock) {
  const Result whole = play(0);
  DspFixture before;
  busyScene(before);
  ASSERT_NE(std::vector(whole.ram.begin() + 0x200, whole.ram.begin() + 0xA00),
            std::vector(before.ram.begin() + 0x200, before.ram.begin() + 0xA00))
      << "the echo wrote over the directory and voice 0's sample";
  for (int piece : {1, 5, 31}) {
    const Result part = play(piece);
    EXPECT_EQ(whole.out, part.out) << "pieces of " << piece;
    EXPECT_EQ(whole.ram, part.ram) << "pieces of " << piece;
    EXPECT_EQ(whole.regs, part.regs) << "pieces of " << piece;
    for (int v = 0; v < 8; ++v)
      EXPECT_TRUE(fields(whole.voices[v]) == fields(part.voices[v]))
          << "voice " << v << ", pieces of " << piece;
  }
}

// A key-on on the sample a block loops leaves the voice's ENDX bit clear, in whichever order a
// whole sample runs the steps. At pitch $1000 a block lasts 16 samples, so one of 16 successive
// key-on times lands on its loop.
TEST(WholeSample, KeyOnOnTheSampleABlockLoops) {
  for (int at = 40; at < 56; ++at) {
    std::vector<std::array<std::uint8_t, 128>> regs[2];
    for (int piece : {0, 1}) {
      DspFixture f;
      for (int v : {0, 3}) f.voiceReg(v, dspreg::kPitchH, 0x10);
      for (int s = 0; s < 80; ++s) {
        if (s == 0 || s == at) f.dsp.write(dspreg::kKon, 0x09);
        for (int c = 0; c < Dsp::kClocksPerSample; c += piece ? piece : Dsp::kClocksPerSample)
          f.dsp.run(piece ? piece : Dsp::kClocksPerSample);
        regs[piece].push_back(f.dsp.registers());
      }
    }
    EXPECT_EQ(regs[0], regs[1]) << "key-on before sample " << at;
  }
}

}  // namespace
}  // namespace kantelo::emu
