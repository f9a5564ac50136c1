// Clean fast loads by the thousand on the board model of the real-time port library, counting those
// that fail: every wait of the fast loader must hold whatever the host's timing, so "failed" must
// read 0. Not a speed figure, and too long for the test run (8 minutes on a busy machine, where a
// load in wall time took 1.8 s instead of 1): run it by hand.
//  - in_real_time: the wall clock and the parallel-port board's costs, four loads at once, so the
//    hosts are descheduled by each other and by whatever else the machine runs;
//  - with_a_stall: a test's clock, each load's host held up once for up to a tenth of a second at
//    a random point of the load (seeded, so a failure can be run again).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "base/clock.h"
#include "player/backends/real_time_apu.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace {

constexpr const char* kSong =
    "libsfx__chrono_trigger_robo.spc";  // a hand-over game: its driver wait runs too

// A test's clock that moves only with the board's waits, and jumps on by stall at read number stallAt.
class StallingClock final : public kantelo::Clock {
 public:
  double now() override {
    if (++reads == stallAt) t_ += stall;
    return t_;
  }
  void waitUntil(double t) override {
    if (t_ < t) t_ = t;
  }

  std::uint64_t reads = 0;
  std::uint64_t stallAt = 0;  // 0: never
  double stall = 0.0;

 private:
  double t_ = 0.0;
};

// One fast load of the song; false, with its message shown, when it failed.
bool fastLoad(kantelo::Clock& clock, const std::filesystem::path& path) {
  kantelo::player::RealTimeApu apu(clock);
  apu.setBoard(kantelo::player::BoardCosts::parallelPort());
  kantelo::HeadlessHost host;
  kantelo::MainState state;
  state.uploadMode = kantelo::UploadMode::Fast;
  kantelo::Loader loader(apu, host, host, state, clock);
  loader.LoadAPU(path.string());
  if (host.messages.empty()) return true;
  std::fprintf(stderr, "%s\n", host.messages.back().text.c_str());
  return false;
}

std::filesystem::path song(benchmark::State& st) {
  const auto path = std::filesystem::path(KANTELO_SHARED_DIR) / "corpus" / kSong;
  if (!std::filesystem::exists(path)) st.SkipWithError("corpus file not found");
  return path;
}

void FastLoadsInRealTime(benchmark::State& st) {
  const auto path = song(st);
  kantelo::SteadyClock clock;
  double failed = 0;
  for (auto _ : st)
    if (!fastLoad(clock, path)) ++failed;
  // Summed over the threads.
  st.counters["loads"] = static_cast<double>(st.iterations());
  st.counters["failed"] = failed;
}

void FastLoadsWithAStall(benchmark::State& st) {
  const auto path = song(st);
  std::uint64_t readsPerLoad = 0;
  {
    StallingClock clean;
    if (!fastLoad(clean, path)) st.SkipWithError("the clean load failed");
    readsPerLoad = clean.reads;
  }
  std::mt19937_64 random(26);
  std::uniform_int_distribution<std::uint64_t> at(1, readsPerLoad);
  std::uniform_real_distribution<double> stall(0.0, 0.1);
  double failed = 0;
  for (auto _ : st) {
    StallingClock clock;
    clock.stallAt = at(random);
    clock.stall = stall(random);
    if (!fastLoad(clock, path)) {
      ++failed;
      std::fprintf(stderr, "  held up %.6f s at clock read %llu\n", clock.stall,
                   static_cast<unsigned long long>(clock.stallAt));
    }
  }
  st.counters["loads"] = static_cast<double>(st.iterations());
  st.counters["failed"] = failed;
}

BENCHMARK(FastLoadsInRealTime)->Unit(benchmark::kSecond)->Iterations(250)->Threads(4)->UseRealTime();
BENCHMARK(FastLoadsWithAStall)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
