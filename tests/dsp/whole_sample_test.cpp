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
    // Two stretches with the echo unheard, which a whole sample passes the filter over: both echo
    // volumes 0 with echo writes off, then with writes on but no feedback; when the echo is heard
    // again, its filter takes up the history read meanwhile. And two where it is heard: through
    // one volume only, and through the feedback alone.
    if (s == 800 || s == 900 || s == 1100) f.dsp.write(dspreg::kEvolL, 0), f.dsp.write(dspreg::kEvolR, 0);
    if (s == 1000) f.dsp.write(dspreg::kEvolL, 0);
    if (s == 800 || s == 1000) f.dsp.write(dspreg::kFlg, 0x3A);
    if (s == 900) f.dsp.write(dspreg::kEfb, 0);
    if (s == 850 || s == 950 || s == 1050 || s == 1150)
      f.dsp.write(dspreg::kEvolL, 0x40), f.dsp.write(dspreg::kEvolR, 0xC0);
    if (s == 850 || s == 1050) f.dsp.write(dspreg::kFlg, 0x1A);
    if (s == 950) f.dsp.write(dspreg::kEfb, 0x5A);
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
  for (int v = 0; v < 8; ++v) r.voices[v] = f.dsp.voice(v);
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

// A run may start anywhere in a sample and end many samples later, as after a stretch in which
// nothing touched the DSP: it finishes the sample it is in and goes on in whole samples. Runs of
// several lengths, from clocks that leave each of them a different part of a sample to finish,
// must leave what running clock by clock does.
TEST(WholeSample, RunsAcrossSamplesFromAnyClock) {
  constexpr int kClocks = 700 * Dsp::kClocksPerSample;
  auto run = [](int first, int length) {
    DspFixture f;
    busyScene(f);
    f.dsp.write(dspreg::kKon, 0xFF);
    std::vector<std::int16_t> out(2 * 800);
    f.dsp.setOutput(out.data(), 800);
    f.dsp.run(first);
    for (int done = first; done < kClocks; done += length) f.dsp.run(std::min(length, kClocks - done));
    return std::tuple(out, f.ram, f.dsp.registers());
  };
  const auto byClock = run(1, 1);
  for (const auto& [first, length] : {std::pair{0, 32 * 9}, {7, 45}, {13, 100}, {31, 33}, {20, 32 * 40 + 5}})
    EXPECT_TRUE(run(first, length) == byClock) << "from clock " << first << " in runs of " << length;
}

// Reads of the registers the DSP does not change itself skip catching it up: running, clock by
// clock, must leave them as they were written.
TEST(WholeSample, OnlyStatusRegistersChangeByThemselves) {
  DspFixture f;
  busyScene(f);
  f.dsp.write(dspreg::kKon, 0xFF);
  const auto written = f.dsp.registers();
  for (int c = 0; c < 900 * Dsp::kClocksPerSample; ++c) {
    f.dsp.run(1);
    for (int a = 0; a < 0x80; ++a) {
      if (Dsp::changesByItself(static_cast<std::uint8_t>(a))) continue;
      ASSERT_EQ(f.dsp.registers()[a], written[a])
          << "register $" << std::hex << a << " at clock " << std::dec << c;
    }
  }
}

// Where the DSP says at a sample's clock 0 that ENDX holds through the sample, it must read the
// same at every clock of it: in the busy scene, with its loops and end, ENDX cleared now and then
// early on so that the loops set it again, and then key-ons, which clear the bits the loops set:
// voice 0's alone (decided in the sample before) and the others'.
TEST(WholeSample, EndxHoldsWhereItSaysItWill) {
  DspFixture f;
  busyScene(f);
  f.voiceReg(0, dspreg::kPitchH, 0x3F);  // voice 0 loops every 20 samples or so
  int held = 0, changed = 0;
  for (int s = 0; s < 1700; ++s) {
    const int keyOn = s == 0 ? 0xFF : s == 1000 ? 0x01 : s == 1400 ? 0xFE : 0;
    if (keyOn) f.dsp.write(dspreg::kKon, keyOn);
    if (s == 2 || s == 1002 || s == 1402) f.dsp.write(dspreg::kKon, 0);
    if (s % 37 == 20 && s < 600) f.dsp.write(dspreg::kEndx, 0);
    const bool holds = f.dsp.holdsThroughSample(dspreg::kEndx);
    const std::uint8_t before = f.dsp.read(dspreg::kEndx);
    for (int c = 0; c < Dsp::kClocksPerSample; ++c) {
      f.dsp.run(1);
      ASSERT_TRUE(!holds || f.dsp.read(dspreg::kEndx) == before) << "sample " << s << ", clock " << c;
    }
    held += holds;
    changed += f.dsp.read(dspreg::kEndx) != before;
  }
  EXPECT_GT(held, 1000);  // it does not say "may change" everywhere
  EXPECT_GT(changed, 5);  // and the scene gives it changes to foresee
}

// The system skips catching the DSP up for a write that the DSP says changes nothing. Whatever the
// DSP's state, such a write must leave everything as it is at whichever later clock it lands: in
// the busy scene, just after a key-on (pending until polled, cleared at the DSP's own clock) and in
// the middle of samples, for every register and for its value and another.
TEST(WholeSample, WriteThatChangesNothingChangesNothingLater) {
  DspFixture f;
  busyScene(f);
  f.dsp.write(dspreg::kKon, 0xFF);
  struct Copy {
    std::vector<std::uint8_t> ram;
    Dsp dsp;
    explicit Copy(const DspFixture& from) : ram(from.ram), dsp(from.dsp, ram.data()) {}
  };
  int vouched = 0;
  // Every clock of two samples, then a few later points.
  std::vector<int> steps(64, 1);
  steps.insert(steps.begin(), 0);
  for (int more : {301, 1000, 4099}) steps.push_back(more);
  for (int clocks : steps) {
    f.dsp.run(clocks);
    for (int address = 0; address < 0x80; ++address)
      for (int flip : {0, 1}) {
        const auto a = static_cast<std::uint8_t>(address);
        const auto value = static_cast<std::uint8_t>(f.dsp.read(a) ^ flip);
        if (!f.dsp.writeChangesNothing(a, value)) continue;
        ++vouched;
        for (int later : {0, 5, 40}) {
          Copy written(f), left(f);
          written.dsp.run(later);
          left.dsp.run(later);
          written.dsp.write(a, value);
          constexpr int kSamples = 24;
          std::vector<std::int16_t> outWritten(kSamples * 2), outLeft(kSamples * 2);
          written.dsp.setOutput(outWritten.data(), kSamples);
          left.dsp.setOutput(outLeft.data(), kSamples);
          written.dsp.run(kSamples * Dsp::kClocksPerSample);
          left.dsp.run(kSamples * Dsp::kClocksPerSample);
          ASSERT_EQ(outWritten, outLeft)
              << "register $" << std::hex << address << " after " << std::dec << later;
          ASSERT_EQ(written.dsp.registers(), left.dsp.registers()) << "register $" << std::hex << address;
          ASSERT_EQ(written.ram, left.ram) << "register $" << std::hex << address;
        }
      }
  }
  EXPECT_GT(vouched, 68 * 100);  // most registers, at each position
}

}  // namespace
}  // namespace kantelo::emu
