// A full load of a corpus file into the in-process virtual APU: the wall time of LoadAPU from the
// pre-load step to the upload-time text, and how many port-library calls it makes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/clock.h"
#include "player/virtual_apu_port.h"
#include "port/counting_port.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace {

void LoadApu(benchmark::State& st, const char* name) {
  const auto path = std::filesystem::path(KANTELO_SHARED_DIR) / "corpus" / name;
  if (!std::filesystem::exists(path)) {
    st.SkipWithError("corpus file not found");
    return;
  }
  kantelo::player::VirtualApuPort apu;
  kantelo::CountingPort port(apu);
  kantelo::HeadlessHost host;
  kantelo::MainState state;
  kantelo::SteadyClock clock;
  kantelo::Loader loader(port, host, host, state, clock);
  for (auto _ : st) {
    loader.LoadAPU(path.string());
    if (!host.messages.empty()) {
      st.SkipWithError(host.messages.back().text.c_str());
      return;
    }
  }
  const double loads = static_cast<double>(st.iterations());
  st.counters["port_calls"] = static_cast<double>(port.total()) / loads;
  st.counters["Write16bytes"] = static_cast<double>(port.count(kantelo::PortFn::Write16)) / loads;
  st.counters["ReadSPC700"] = static_cast<double>(port.count(kantelo::PortFn::Read)) / loads;
}

BENCHMARK_CAPTURE(LoadApu, chrono_trigger, "libsfx__chrono_trigger_robo.spc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadApu, dkc2_forest, "chipplayer__dkc2_forest_interlude_xid6.spc")
    ->Unit(benchmark::kMillisecond);

}  // namespace
