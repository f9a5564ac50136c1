// Finding a song's loop or end: the CPU time of the search per song, which should stay far below
// real time (under 2 s for a search over ten minutes of music). BM_SearchTenMinutes runs the full
// ten minutes (a song that never settles); BM_SongLength each corpus song as `kantelo-cli length`
// searches it, stopping where the song settles, and as the search with sound throughout would.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <exception>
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
void search(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
            const kantelo::player::LoopSearchOptions& options) {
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
  search(state, kantelo::player::readSongBytes(corpus() / name), {});
}
BENCHMARK_CAPTURE(BM_SearchTenMinutes, held_note, "snestracker__derp_pc2000.spc")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Every corpus song as `kantelo-cli length` searches it, stopping where the song settles; beside it
// the same search with sound throughout, as it ran before the run without sound came first.
const bool registered = [] {
  std::vector<std::filesystem::path> songs;
  for (const auto& entry : std::filesystem::directory_iterator(corpus()))
    if (entry.path().extension() == ".spc") songs.push_back(entry.path());
  std::sort(songs.begin(), songs.end());
  for (const auto& path : songs) {
    std::vector<std::uint8_t> bytes;
    try {
      bytes = kantelo::player::readSongBytes(path);
    } catch (const std::exception&) {
      continue;  // not a song
    }
    for (const bool soundless : {true, false}) {
      kantelo::player::LoopSearchOptions options;
      options.soundless = soundless;
      const std::string name = "BM_SongLength/" + path.stem().string() + (soundless ? "" : "/with_sound");
      benchmark::RegisterBenchmark(
          name.c_str(), [bytes, options](benchmark::State& state) { search(state, bytes, options); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2);
    }
  }
  return true;
}();

}  // namespace
