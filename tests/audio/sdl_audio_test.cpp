#include "player/audio/audio_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/clock.h"
#include "support/platform.h"

namespace kantelo::emu {
namespace {

std::uint64_t apuCycles(player::RealTimeApu& apu) {
  return apu.withApu([](Apu& a) { return a.cycles(); });
}

// The device's pulls are the APU's clock: in wall time the APU moves at about 1.024 MHz, the
// boot ROM answers on port 0, and closing the device stops it.
TEST(AudioOut, DevicePullsTheApuAlongInRealTime) {
  SteadyClock clock;
  player::RealTimeApu apu(clock);
  const std::uint64_t start = apuCycles(apu);
  const auto begun = std::chrono::steady_clock::now();
  double seconds = 0;
  std::uint64_t moved = 0;
  {
    player::AudioOut out(apu);
    ASSERT_TRUE(out.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    moved = apuCycles(apu) - start;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  }
  EXPECT_EQ(apu.ReadSPC700(0), 0xAA);
  // Whole pulls of 512 frames (32 cycles each), never ahead of wall time by more than a buffer.
  // Only an upper bound on the rate: the dummy driver sleeps a buffer's time after each pull,
  // so a busy or sanitized machine makes it fall behind.
  constexpr std::uint64_t kPullCycles = player::AudioOut::kBufferFrames * 32;
  EXPECT_GE(moved, kPullCycles);
  EXPECT_LT(moved, static_cast<std::uint64_t>(seconds * 1024000) + 2 * kPullCycles);
  const std::uint64_t afterClose = apuCycles(apu);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(apuCycles(apu), afterClose);
}

// Opening the sound leaves SIGINT and SIGTERM as the program had them, so Ctrl+C and kill still end
// a program that has bound the virtual APU.
TEST(AudioOut, LeavesTheProgramsSignalsAlone) {
  SteadyClock clock;
  player::RealTimeApu apu(clock);
  player::AudioOut out(apu);
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << signal;
  }
}

// SDL and libarchive bring some fifty libraries along, whose mapping and linking was most of
// kantelo-cli's start: the program opens them when it plays or reads an archive, and libFLAC and
// libsoxr (with libogg and libgomp) when it writes FLAC or resamples, so the loader maps none of
// them at its start. (glibc's loader lists what it would load and stops, as ldd has it.)
TEST(AudioOut, TheCliStartsWithoutTheSoundOrTheArchiveLibrary) {
  ASSERT_EQ(setenv("LD_TRACE_LOADED_OBJECTS", "1", 1), 0);
  const auto r = testing::runCli({"--help"});
  unsetenv("LD_TRACE_LOADED_OBJECTS");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libSDL2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libarchive"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libFLAC"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("libsoxr"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kantelo::emu
