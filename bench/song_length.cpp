// Finding a song's loop or end: the CPU time of the search per song, which should stay far below
// real time (under 2 s for a search over ten minutes of music). BM_SearchTenMinutes runs the full
// ten minutes (a song that never settles); BM_SongLength each corpus song as `kantelo-cli length`
// searches it, stopping where the song settles.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "player/song_loop.h"
#include "player/wav_export.h"

namespace {

std::filesystem::path corpus() {
  return std::filesystem::path(KANTELO_SHARED_DIR) / "corpus";
}

double cpuNow() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each song's search on the CPU clock, with the music it ran as a counter.
void search(benchmark::State& state, const std::string& name, double maxSeconds) {
  const std::vector<std::uint8_t> bytes = kantelo::player::readSongBytes(corpus() / name);
  kantelo::player::LoopSearchOptions options;
  options.maxSeconds = maxSeconds;
  double searched = 0;
  for (auto _ : state) {
    const double start = cpuNow();
    const auto found = kantelo::player::findSongLength(bytes, options);
    state.SetIterationTime(cpuNow() - start);
    searched = found.searchedSeconds;
  }
  state.counters["music_s"] = searched;
}

// Ten minutes of a song that keeps playing to the end of the search: a held note and no loop.
void BM_SearchTenMinutes(benchmark::State& state, const char* name) {
  search(state, name, 600.0);
}
BENCHMARK_CAPTURE(BM_SearchTenMinutes, held_note, "snestracker__derp_pc2000.spc")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_SongLength(benchmark::State& state, const char* name) {
  search(state, name, 600.0);
}
BENCHMARK_CAPTURE(BM_SongLength, dkc2_roller_coaster, "legacyspc__dkc2_roller_coaster.spc")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_SongLength, satorivania_amk, "aikiriao__satorivania_eyes_on_me_amk.spc")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_SongLength, chrono_trigger_robo, "libsfx__chrono_trigger_robo.spc")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_SongLength, secret_of_mana_end, "snesspcjs__secret_of_mana_binary.spc")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
