// FindFreeRun against the plain 256-pass search on the worst case: RAM with no run anywhere, so
// every pass of the plain search runs to the bottom.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "../tests/spc/free_run_reference.h"
#include "spc/free_run.h"

namespace {

const std::array<std::uint8_t, 65536>& worstCase() {
  static const auto ram = [] {
    std::array<std::uint8_t, 65536> r{};
    for (std::size_t a = 0; a < r.size(); ++a)
      r[a] = static_cast<std::uint8_t>(a);  // no two neighbours equal
    return r;
  }();
  return ram;
}

// An echo region in the middle, as most songs have one.
constexpr std::int32_t kEchoStart = 0x8000;
constexpr std::int32_t kEchoSize = 0x2000;

void BM_FindFreeRun(benchmark::State& state) {
  const auto& ram = worstCase();
  for (auto _ : state) benchmark::DoNotOptimize(kantelo::FindFreeRun(ram, kEchoStart, kEchoSize));
}
BENCHMARK(BM_FindFreeRun);

void BM_PlainSearch(benchmark::State& state) {
  const auto& ram = worstCase();
  for (auto _ : state)
    benchmark::DoNotOptimize(kantelo::testing::referenceFreeRun(ram, kEchoStart, kEchoSize));
}
BENCHMARK(BM_PlainSearch);

}  // namespace
