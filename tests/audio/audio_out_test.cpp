// The audio out of this build (SDL2, waveOut or none) on the real-time virtual APU: a device that
// opens pulls the APU along, and only by what it takes; one that cannot open leaves the APU in real
// time without sound and says so. The bounds are loose on purpose: a loaded machine may pull late,
// never wrongly.
#include "player/audio/audio_out.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/clock.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

constexpr std::uint64_t kPullCycles = AudioOut::kBufferFrames * emu::kCyclesPerSample;

std::uint64_t apuCycles(RealTimeApu& apu) {
  return apu.withApu([](emu::Apu& a) { return a.cycles(); });
}

// Waits, without a port call (which would run the APU itself), until the APU has run at least
// cycles past from; false only after a minute, so a stuck APU fails instead of hanging.
bool advances(RealTimeApu& apu, std::uint64_t from, std::uint64_t cycles) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (apuCycles(apu) - from < cycles) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A run of the tests given an output device (under Wine, a stand-in ALSA device) says so, so that
// a device that fails to open cannot pass as the fallback.
bool deviceExpected() {
  const char* expect = std::getenv("KANTELO_EXPECT_AUDIO_DEVICE");
  return expect && std::string(expect) == "1";
}

enum class Want { Either, Device, Fallback };

// Runs an audio out on a fresh APU until the APU has moved well past what a device queues when it
// opens, stops it, and checks what each way of keeping time promises.
void expectPlayedOrPaced(const std::string& device, Want want) {
  SteadyClock clock;
  RealTimeApu apu(clock);
  const std::uint64_t start = apuCycles(apu);
  AudioOut out(apu, device);
  const bool running = out.running();
  if (want != Want::Either) {
    ASSERT_EQ(out.silent(), want == Want::Fallback) << out.notice();
  }
  ASSERT_TRUE(advances(apu, start, 16 * kPullCycles)) << out.notice();
  out.stop();
  const std::uint64_t moved = apuCycles(apu) - start;

  if (running) {
    // Nothing but the device's pulls ran the APU: each frame it took is 32 cycles of APU time,
    // give or take the instruction that crossed the last sample.
    EXPECT_NEAR(static_cast<double>(moved), 32.0 * static_cast<double>(out.framesPulled()), 32.0);
  } else {
    // The pacing thread kept the time.
    EXPECT_EQ(out.framesPulled(), 0u);
    EXPECT_TRUE(out.silent());
  }
  EXPECT_EQ(out.notice().empty(), !out.silent()) << out.notice();
  if (out.silent()) {
    EXPECT_EQ(out.notice().rfind("no audio device (", 0), 0u) << out.notice();
    EXPECT_NE(out.notice().find("); the virtual APU plays silently in real time"), std::string::npos)
        << out.notice();
  }

  // Stopped, the APU waits for port calls; the boot ROM it ran answers on port 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(apuCycles(apu), start + moved);
  EXPECT_EQ(apu.ReadSPC700(0), 0xAA);
}

TEST(AudioOut, TheDefaultDevicePullsTheApuOrTheApuKeepsRealTimeSilently) {
  expectPlayedOrPaced({}, deviceExpected() ? Want::Device : Want::Either);
}

TEST(AudioOut, ADeviceThatCannotBeOpenedFallsBackToSilentRealTime) {
  expectPlayedOrPaced("no such device: Kantelo test", Want::Fallback);
}

// kantelo-cli bound to this build's APU_DLL tells the user what the audio out tells in this
// process: nothing while a device plays, the notice on standard error when none can be opened.
TEST(AudioOut, TheCliThroughThePortLibraryTellsTheSameAboutTheSound) {
  KANTELO_REQUIRE_SHARED("corpus");
  std::string notice;
  {
    SteadyClock clock;
    RealTimeApu apu(clock);
    notice = AudioOut(apu).notice();
  }
#ifdef _WIN32
  const std::string library = testing::kApuDllFileName;  // beside kantelo-cli.exe, as a user names it
#else
  const std::string library = (testing::binDir() / testing::kApuDllFileName).string();
#endif
  const auto song = testing::corpusDir() / "peterlemon__twinkle.spc";
  const auto r = testing::runCli({"load", "--port-library", library, song.string()}, std::chrono::minutes(1));
  ASSERT_FALSE(r.timedOut) << r.err;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  if (notice.empty()) {
    EXPECT_EQ(r.err.find("no audio device"), std::string::npos) << r.err;
  } else {
    EXPECT_NE(r.err.find("Kantelo: " + notice + "\n"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kantelo::player
