// A full load of a corpus file into the in-process virtual APU, by the plain upload and by the opt-in
// fast upload: the wall time of LoadAPU from the pre-load step to the upload-time text, how many
// port-library calls it makes, and how much APU time it takes (apu_s: from the reset to the end of the
// load, in seconds of the APU's 1.024 MHz clock, which is what the real APU would take with a host
// that costs what the virtual APU's port calls cost). The board_ cases load through the real-time
// port library's board model with its parallel-port defaults, in wall time: what a user waits for
// on the hardware, the upload's own time as wall_s (its "Time to Upload").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "emu/apu_bus.h"
#include "player/backends/real_time_apu.h"
#include "player/backends/virtual_apu_port.h"
#include "port/counting_port.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace {

void LoadApu(benchmark::State& st, const char* name, bool fast) {
  const auto path = std::filesystem::path(KANTELO_SHARED_DIR) / "corpus" / name;
  if (!std::filesystem::exists(path)) {
    st.SkipWithError("corpus file not found");
    return;
  }
  kantelo::player::VirtualApuPort apu;
  kantelo::CountingPort port(apu);
  std::uint64_t resetAt = 0;
  std::uint64_t apuCycles = 0;
  port.onCall = [&](kantelo::PortFn f, std::int32_t, std::int32_t) {
    if (f == kantelo::PortFn::Reset) resetAt = apu.apu().cycles();
  };
  kantelo::HeadlessHost host;
  kantelo::MainState state;
  state.uploadMode = fast ? kantelo::UploadMode::Fast : kantelo::UploadMode::Boot;
  kantelo::SteadyClock clock;
  kantelo::Loader loader(port, host, host, state, clock);
  for (auto _ : st) {
    loader.LoadAPU(path.string());
    if (!host.messages.empty()) {
      st.SkipWithError(host.messages.back().text.c_str());
      return;
    }
    apuCycles += apu.apu().cycles() - resetAt;
  }
  const double loads = static_cast<double>(st.iterations());
  st.counters["apu_s"] = static_cast<double>(apuCycles) / loads / kantelo::emu::kSpc700ClockHz;
  st.counters["port_calls"] = static_cast<double>(port.total()) / loads;
  st.counters["Write16bytes"] = static_cast<double>(port.count(kantelo::PortFn::Write16)) / loads;
  st.counters["ReadSPC700"] = static_cast<double>(port.count(kantelo::PortFn::Read)) / loads;
}

void LoadOnBoard(benchmark::State& st, const char* name, kantelo::UploadMode mode) {
  const auto path = std::filesystem::path(KANTELO_SHARED_DIR) / "corpus" / name;
  if (!std::filesystem::exists(path)) {
    st.SkipWithError("corpus file not found");
    return;
  }
  kantelo::SteadyClock clock;
  kantelo::player::RealTimeApu apu(clock);
  apu.setBoard(kantelo::player::BoardCosts::parallelPort());
  kantelo::CountingPort port(apu);
  kantelo::HeadlessHost host;
  kantelo::MainState state;
  state.uploadMode = mode;
  kantelo::Loader loader(port, host, host, state, clock);
  double upload = 0.0;
  for (auto _ : st) {
    loader.LoadAPU(path.string());
    if (!host.messages.empty()) {
      st.SkipWithError(host.messages.back().text.c_str());
      return;
    }
    const std::string prefix = "Time to Upload: ";
    upload += std::stod(host.statusText.substr(prefix.size()));
  }
  const double loads = static_cast<double>(st.iterations());
  st.counters["wall_s"] = upload / loads;
  st.counters["port_calls"] = static_cast<double>(port.total()) / loads;
}

constexpr const char* kChrono = "libsfx__chrono_trigger_robo.spc";
constexpr const char* kDkc2 = "chipplayer__dkc2_forest_interlude_xid6.spc";
BENCHMARK_CAPTURE(LoadApu, chrono_trigger, kChrono, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadApu, dkc2_forest, kDkc2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadApu, chrono_trigger_fast, kChrono, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadApu, dkc2_forest_fast, kDkc2, true)->Unit(benchmark::kMillisecond);
// About 1.6 s and 1 s a load: a few iterations tell.
BENCHMARK_CAPTURE(LoadOnBoard, board_boot, kDkc2, kantelo::UploadMode::Boot)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(LoadOnBoard, board_fast, kDkc2, kantelo::UploadMode::Fast)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(LoadOnBoard, board_auto, kDkc2, kantelo::UploadMode::Auto)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
