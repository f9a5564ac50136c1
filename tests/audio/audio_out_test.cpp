#include "emu/audio/audio_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apu/clock.h"

namespace kantelo::emu {
namespace {

std::uint64_t apuCycles(RealTimeApu& apu) {
  return apu.withApu([](Apu& a) { return a.cycles(); });
}

// The device's pulls are the APU's clock: in wall time the APU moves at about 1.024 MHz, the
// boot ROM answers on port 0, and closing the device stops it.
TEST(AudioOut, DevicePullsTheApuAlongInRealTime) {
  SteadyClock clock;
  RealTimeApu apu(clock);
  const std::uint64_t start = apuCycles(apu);
  const auto begun = std::chrono::steady_clock::now();
  double seconds = 0;
  std::uint64_t moved = 0;
  {
    AudioOut out(apu);
    ASSERT_TRUE(out.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    moved = apuCycles(apu) - start;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  }
  EXPECT_EQ(apu.ReadSPC700(0), 0xAA);
  // Allow for the first pull's start-up and one buffer either way.
  EXPECT_GT(moved, static_cast<std::uint64_t>((seconds - 0.1) * 1024000));
  EXPECT_LT(moved, static_cast<std::uint64_t>((seconds + 0.05) * 1024000));
  const std::uint64_t afterClose = apuCycles(apu);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(apuCycles(apu), afterClose);
}

}  // namespace
}  // namespace kantelo::emu
