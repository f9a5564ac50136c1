// The shared library APU_DLL, loaded as the program's binding loads it and driven through its six C
// functions only; and the real-time runner behind it, paced by a fake clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "emu/ipl_host.h"
#include "player/backends/real_time_apu.h"
#include "port/apu_dll_abi.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

// The six functions of a loaded library as a port library, so the protocol steps can use them.
class DllPort final : public ApuPortLibrary {
 public:
  explicit DllPort(const testing::Library& lib)
      : read_(lib.function<ReadSPC700Fn>("ReadSPC700")),
        write_(lib.function<WriteSPC700Fn>("WriteSPC700")),
        reset_(lib.function<ResetAPUFn>("ResetAPU")),
        setPort0_(lib.function<SetPort0Fn>("SetPort0")),
        write16_(lib.function<Write16bytesFn>("Write16bytes")),
        wp0i_(lib.function<WriteSPC700_WP0IFn>("WriteSPC700_WP0I")) {}

  bool bound() const { return read_ && write_ && reset_ && setPort0_ && write16_ && wp0i_; }

  std::int32_t ReadSPC700(std::int32_t port) override { return read_(port); }
  void WriteSPC700(std::int32_t port, std::int32_t value) override { write_(port, value); }
  void ResetAPU() override { reset_(); }
  void SetPort0(std::int32_t index) override { setPort0_(index); }
  std::int32_t Write16bytes(const Block16& b) override {
    return write16_(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                    b[14], b[15]);
  }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override { return wp0i_(port, value); }

 private:
  ReadSPC700Fn read_;
  WriteSPC700Fn write_;
  ResetAPUFn reset_;
  SetPort0Fn setPort0_;
  Write16bytesFn write16_;
  WriteSPC700_WP0IFn wp0i_;
};

// $0200: port 3 := port 2 + 1, forever.
//   loop: MOV A,$F6; INC A; MOV $F7,A; BRA loop; then padding to 18 bytes.
const std::vector<std::uint8_t> kIncrementer = {0xE4, 0xF6, 0xBC, 0xC4, 0xF7, 0x2F, 0xF9, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(ApuDll, RunsAProgramUploadedThroughTheSixFunctions) {
  const testing::Library lib(testing::binDir() / testing::kApuDllFileName);
  ASSERT_TRUE(lib.loaded()) << lib.error();
  {
    DllPort port(lib);
    ASSERT_TRUE(port.bound());
    testing::IplHost host(port);
    port.ResetAPU();
    ASSERT_TRUE(host.open());
    ASSERT_TRUE(host.kickBlock(0x0200));
    // The program by the fast path: 16 bytes in one call, the last 2 one by one.
    port.SetPort0(0);
    Block16 first;
    std::copy_n(kIncrementer.begin(), 16, first.begin());
    ASSERT_EQ(port.Write16bytes(first), 0);
    ASSERT_EQ(port.WriteSPC700_WP0I(1, kIncrementer[16]), 0);
    ASSERT_EQ(port.WriteSPC700_WP0I(1, kIncrementer[17]), 0);
    port.WriteSPC700(3, 0x02);
    port.WriteSPC700(2, 0x00);
    port.WriteSPC700(1, 0);
    port.WriteSPC700(0, 18 + 1);
    ASSERT_TRUE(host.waitFor(0, 19));
    port.WriteSPC700(2, 41);
    EXPECT_TRUE(host.waitFor(3, 42));
    EXPECT_EQ(port.ReadSPC700(9), 0);
    // The program does not echo: the handshakes fail instead of hanging.
    EXPECT_EQ(port.WriteSPC700_WP0I(1, 0), 1);
    EXPECT_GT(port.Write16bytes(Block16{}), 0);
    // And a reset gives the ROM back.
    port.ResetAPU();
    EXPECT_TRUE(host.waitFor(0, 0xAA));
  }
}

TEST(RealTimeApu, PacingRunsTheWallTimeThatPortCallsDidNotAlreadyRun) {
  FakeClock clock(100.0);
  player::RealTimeApu apu(clock);
  const auto cycles = [&] { return apu.withApu([](Apu& a) { return a.cycles(); }); };
  const std::uint64_t start = cycles();
  clock.advance(0.010);  // 10240 cycles
  apu.pace();
  EXPECT_NEAR(static_cast<double>(cycles() - start), 10240.0, 12.0);

  const std::uint64_t before = cycles();
  for (int i = 0; i < 1000; ++i) apu.ReadSPC700(0);  // 2000 cycles of port traffic
  clock.advance(0.010);
  apu.pace();
  EXPECT_NEAR(static_cast<double>(cycles() - before), 10240.0, 12.0);

  const std::uint64_t busy = cycles();
  for (int i = 0; i < 10000; ++i) apu.ReadSPC700(0);  // more than the wall time: nothing to catch up
  clock.advance(0.010);
  apu.pace();
  EXPECT_NEAR(static_cast<double>(cycles() - busy), 20000.0, 12.0);

  const std::uint64_t paused = cycles();
  clock.advance(30.0);  // a long pause is skipped, not caught up
  apu.pace();
  EXPECT_NEAR(static_cast<double>(cycles() - paused),
              player::RealTimeApu::kMaxCatchUpSeconds * kSpc700ClockHz, 12.0);
}

TEST(RealTimeApu, RenderRunsUntilTheFramesAreThereAndCountsAsPacedTime) {
  FakeClock clock;
  player::RealTimeApu apu(clock);
  std::vector<std::int16_t> frames(2 * 320);
  const auto cycles = [&] { return apu.withApu([](Apu& a) { return a.cycles(); }); };
  const std::uint64_t start = cycles();
  apu.render(frames.data(), 320);  // 10 ms of sound
  EXPECT_NEAR(static_cast<double>(cycles() - start), 320.0 * 32, 40.0);
  clock.advance(0.010);
  apu.pace();
  EXPECT_NEAR(static_cast<double>(cycles() - start), 320.0 * 32, 40.0);
}

TEST(RealTimeApu, EveryPortCallFirstBringsTheApuUpToWallTime) {
  FakeClock clock(100.0);
  player::RealTimeApu apu(clock);
  const auto cycles = [&] { return apu.withApu([](Apu& a) { return a.cycles(); }); };
  struct Call {
    const char* name;
    std::function<void()> call;
  };
  const Call calls[] = {{"ReadSPC700", [&] { apu.ReadSPC700(2); }},
                        {"WriteSPC700", [&] { apu.WriteSPC700(2, 0x11); }},
                        {"SetPort0", [&] { apu.SetPort0(0); }}};
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = cycles();
    clock.advance(0.010);
    c.call();
    EXPECT_NEAR(static_cast<double>(cycles() - before), 10240.0, 12.0);
  }
  // Port calls in quick succession count against the wall time, as the pacing steps do.
  const std::uint64_t before = cycles();
  for (int i = 0; i < 1000; ++i) apu.ReadSPC700(0);
  clock.advance(0.010);
  apu.ReadSPC700(0);
  EXPECT_NEAR(static_cast<double>(cycles() - before), 10240.0, 12.0);
}

TEST(RealTimeApu, WhatACatchUpRanIsTheNextPullsSound) {
  FakeClock clock(100.0);
  player::RealTimeApu apu(clock);
  const auto cycles = [&] { return apu.withApu([](Apu& a) { return a.cycles(); }); };
  std::vector<std::int16_t> frames(2 * 512);
  apu.render(frames.data(), 512);  // the device has started pulling, 16 ms ahead of the clock
  const std::uint64_t start = cycles();
  clock.advance(0.010);
  apu.ReadSPC700(0);
  EXPECT_NEAR(static_cast<double>(cycles() - start), 2.0, 2.0) << "still ahead: nothing to catch up";
  clock.advance(0.016);  // now 10 ms behind
  apu.ReadSPC700(0);
  EXPECT_NEAR(static_cast<double>(cycles() - start), 10240.0, 40.0);
  EXPECT_NEAR(static_cast<double>(apu.bufferedFrames()), 320.0, 2.0);
  // The pull hands those frames out first and runs the APU only for the rest.
  apu.render(frames.data(), 512);
  EXPECT_NEAR(static_cast<double>(cycles() - start), 512.0 * 32, 40.0);
  EXPECT_EQ(apu.bufferedFrames(), 0u);

  // With nobody pulling, the kept sound stays within its bound.
  for (int i = 0; i < 10; ++i) {
    clock.advance(0.05);
    apu.ReadSPC700(0);
  }
  EXPECT_EQ(apu.bufferedFrames(), player::RealTimeApu::kMaxBufferedFrames);
}

TEST(RealTimeApu, PortCallsFromManyThreadsBesideThePacingThread) {
  SteadyClock clock;
  player::RealTimeApu apu(clock);
  apu.startPacing(std::chrono::milliseconds(1));
  testing::IplHost host(apu);
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done) apu.ReadSPC700(3);
  });
  EXPECT_TRUE(host.upload(0x0200, kIncrementer, 0x0200));
  apu.WriteSPC700(2, 7);
  EXPECT_TRUE(host.waitFor(3, 8));
  done = true;
  reader.join();
  apu.stopPacing();
}

}  // namespace
}  // namespace kantelo::emu
