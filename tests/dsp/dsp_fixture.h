#pragma once
// A DSP on its own 64 KiB of RAM, with one looping BRR sample ready to play.

#include <array>
#include <cstdint>
#include <vector>

#include "emu/dsp.h"

namespace kantelo::emu::testing {

struct DspFixture {
  static constexpr int kDir = 0x02;       // directory at $0200
  static constexpr int kSample = 0x0300;  // source 0: start and loop address
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x10000, 0);
  Dsp dsp{ram.data()};

  DspFixture() {
    dsp.write(dspreg::kFlg, 0x20);  // running, unmuted, echo writes off
    dsp.write(dspreg::kDir, kDir);
    setDirectory(0, kSample, kSample);
    // A silent block that loops on itself.
    ram[kSample] = 0x03;
  }

  void setDirectory(int source, int start, int loop) {
    const int e = kDir * 0x100 + source * 4;
    ram[e] = start & 0xFF;
    ram[e + 1] = start >> 8;
    ram[e + 2] = loop & 0xFF;
    ram[e + 3] = loop >> 8;
  }
  void voiceReg(int voice, int reg, int value) { dsp.write(voice * 0x10 + reg, value); }
  std::uint8_t envx(int voice) const { return dsp.read(voice * 0x10 + dspreg::kEnvx); }

  // Runs n samples and returns them interleaved.
  std::vector<std::int16_t> samples(int n) {
    std::vector<std::int16_t> out(n * 2);
    dsp.setOutput(out.data(), n);
    dsp.run(n * Dsp::kClocksPerSample);
    dsp.setOutput(nullptr, 0);
    return out;
  }
  void keyOn(int voices) {
    dsp.write(dspreg::kKon, voices);
    samples(2);  // polled on the next even sample
    dsp.write(dspreg::kKon, 0);
  }
};

}  // namespace kantelo::emu::testing
