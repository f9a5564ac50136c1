// The contract of the lazy catch-up (see apu_bus.h): the system runs the S-DSP only up to the
// accesses whose outcome depends on where it is, trusting three answers of the DSP's. Each must
// hold wherever the DSP stands in the busy scene, against the DSP run on clock by clock.
#include <gtest/gtest.h>

#include <vector>

#include "busy_scene.h"
#include "dsp_fixture.h"

namespace kantelo::emu {
namespace {

using testing::busyScene;
using testing::DspFixture;

// Reads of the registers the DSP does not change itself skip catching it up: running, clock by
// clock, must leave them as they were written.
TEST(LazyCatchUpContract, OnlyStatusRegistersChangeByThemselves) {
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
TEST(LazyCatchUpContract, EndxHoldsWhereItSaysItWill) {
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
TEST(LazyCatchUpContract, WriteThatChangesNothingChangesNothingLater) {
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
