// Seeking in a ten-minute song: with its checkpoints made (ahead of play, as a player makes them
// while the song plays), a seek anywhere should answer within 50 ms. BM_Checkpoints is the cost of
// making them for the whole song.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "player/seek.h"
#include "player/wav_export.h"

namespace {

constexpr std::size_t kTenMinutes = 600 * 32000;

std::vector<std::uint8_t> song() {
  // The corpus's busiest driver: the slowest to run on after a checkpoint.
  return kantelo::player::readSongBytes(std::filesystem::path(KANTELO_SHARED_DIR) / "corpus" /
                                        "aikiriao__satorivania_eyes_on_me_amk.spc");
}

void BM_SeekInTenMinutes(benchmark::State& state) {
  kantelo::player::SeekableSong s(song(), kantelo::EchoClear::Auto);
  s.prepareTo(kTenMinutes);
  std::mt19937 random(1);
  std::uniform_int_distribution<std::size_t> anywhere(0, kTenMinutes);
  for (auto _ : state) {
    s.seek(anywhere(random));
    benchmark::DoNotOptimize(s.next(320).data());  // and the first 10 ms after it
  }
}
BENCHMARK(BM_SeekInTenMinutes)->Unit(benchmark::kMillisecond);

void BM_Checkpoints(benchmark::State& state) {
  for (auto _ : state) {
    kantelo::player::SeekableSong s(song(), kantelo::EchoClear::Auto);
    s.prepareTo(kTenMinutes);
    benchmark::DoNotOptimize(s.checkpoints());
  }
}
BENCHMARK(BM_Checkpoints)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
