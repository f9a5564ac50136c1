// Seconds of audio rendered per second of wall time: the virtual APU (the file's state put
// straight in, as `kantelo-cli render --direct`) against Game_Music_Emu on the same corpus files.
#include <benchmark/benchmark.h>
#include <gme/gme.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "emu/dsp.h"
#include "player/recording.h"

namespace {

constexpr double kSeconds = 5.0;  // per file and iteration

std::filesystem::path corpus() {
  return std::filesystem::path(KANTELO_SHARED_DIR) / "corpus";
}

// The corpus files Game_Music_Emu finds audible (gme_rms_5s above 0 in MANIFEST.tsv).
std::vector<std::filesystem::path> audibleFiles() {
  std::ifstream in(corpus() / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  for (std::stringstream ss(line); std::getline(ss, line, '\t');) header.push_back(line);
  const auto rms =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), "gme_rms_5s") - header.begin());
  std::vector<std::filesystem::path> files;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    for (std::stringstream ss(line); std::getline(ss, line, '\t');) f.push_back(line);
    if (f.size() > rms && f[rms].rfind("ERR", 0) != 0 && std::stod(f[rms]) > 0)
      files.push_back(corpus() / f[0]);
  }
  return files;
}

void reportRate(benchmark::State& state, std::size_t files) {
  state.counters["audio_s_per_s"] = benchmark::Counter(kSeconds * static_cast<double>(files),
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

// kSeconds of a file as `kantelo-cli render --direct` makes them.
kantelo::player::RenderOptions directOptions() {
  kantelo::player::RenderOptions options;
  options.seconds = kSeconds;
  options.echoClear = kantelo::EchoClear::Auto;
  options.direct = true;
  return options;
}

void BM_VirtualApu(benchmark::State& state) {
  const auto files = audibleFiles();
  const auto options = directOptions();
  for (auto _ : state)
    for (const auto& f : files) benchmark::DoNotOptimize(kantelo::player::renderSong(f, options).data());
  reportRate(state, files.size());
}
BENCHMARK(BM_VirtualApu)->Unit(benchmark::kMillisecond)->UseRealTime();

// `kantelo-cli render` as it runs: five minutes of a song, uploaded, streamed into a WAV file.
// max_rss_MB is the process's peak resident set so far: run this one alone
// (--benchmark_filter=BM_RenderWav) to see what rendering takes; it stays a few MB whatever the
// length, where a recording held whole would add 38 MB here and 900 MB for an hour.
void BM_RenderWav(benchmark::State& state) {
  constexpr double kWavSeconds = 300.0;
  kantelo::player::RenderOptions options;
  options.seconds = kWavSeconds;
  options.echoClear = kantelo::EchoClear::Auto;
  const auto wav = std::filesystem::temp_directory_path() / "kantelo_bench_render.wav";
  for (auto _ : state)
    benchmark::DoNotOptimize(
        kantelo::player::renderWav(corpus() / "legacyspc__dkc2_roller_coaster.spc", options, wav));
  std::filesystem::remove(wav);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["audio_s_per_s"] =
      benchmark::Counter(kWavSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RenderWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// kSeconds of the file by Game_Music_Emu into out.
void renderGme(const std::filesystem::path& file, std::vector<short>& out) {
  out.resize(static_cast<std::size_t>(kSeconds * 32000) * 2);
  Music_Emu* emu = nullptr;
  if (gme_open_file(file.string().c_str(), &emu, 32000)) return;
  gme_set_autoload_playback_limit(emu, 0);
  gme_ignore_silence(emu, 1);
  gme_start_track(emu, 0);
  gme_play(emu, static_cast<int>(out.size()), out.data());
  benchmark::DoNotOptimize(out.data());
  gme_delete(emu);
}

void BM_GameMusicEmu(benchmark::State& state) {
  const auto files = audibleFiles();
  std::vector<short> out;
  for (auto _ : state)
    for (const auto& f : files) renderGme(f, out);
  reportRate(state, files.size());
}
BENCHMARK(BM_GameMusicEmu)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU time this thread has used so far, in seconds: other processes on the machine do not add
// to it, as they do to wall time. The thread's clock counts in nanoseconds; getrusage counts in the
// kernel's ticks (4 ms here), too coarse for one file's render of a few tens of milliseconds.
double threadCpuNow() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time this thread spends in work(), in seconds.
template <class Work>
double threadSeconds(Work work) {
  const double start = threadCpuNow();
  work();
  return threadCpuNow() - start;
}

// Game_Music_Emu's CPU time over ours for one file, the two run by turns so that a change in the
// machine's load or clock meets both alike (above 1: ours renders faster).
double pairedRatio(const std::filesystem::path& file, std::vector<short>& out) {
  const auto options = directOptions();
  const double ours =
      threadSeconds([&] { benchmark::DoNotOptimize(kantelo::player::renderSong(file, options).data()); });
  const double theirs = threadSeconds([&] { renderGme(file, out); });
  return theirs / ours;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ours against Game_Music_Emu, each timed in this thread's CPU time: an iteration is one round
// over the files, each file paired as above. Every file's ratio is the median of its rounds,
// reported by the file's name; ours_vs_gme is the median file's and worst the lowest. (The two
// benchmarks above, timed separately in wall time on a busy machine, have given ratios from 0.63
// to 0.88 for the same code.)
void BM_OursAgainstGameMusicEmu(benchmark::State& state) {
  const auto files = audibleFiles();
  std::vector<short> out;
  std::vector<std::vector<double>> rounds(files.size());
  for (auto _ : state)
    for (std::size_t i = 0; i < files.size(); ++i) rounds[i].push_back(pairedRatio(files[i], out));
  std::vector<double> perFile;
  for (std::size_t i = 0; i < files.size(); ++i) {
    perFile.push_back(median(rounds[i]));
    state.counters[files[i].stem().string()] = perFile.back();
  }
  state.counters["worst"] = *std::min_element(perFile.begin(), perFile.end());
  state.counters["ours_vs_gme"] = median(perFile);
}
BENCHMARK(BM_OursAgainstGameMusicEmu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// The files where ours fares worst against Game_Music_Emu: songs whose driver keeps the SPC700
// busy all the time, so that the CPU's cost per cycle decides. ours_vs_gme as above, for one file.
void BM_OursAgainstGameMusicEmuOn(benchmark::State& state, const char* name) {
  std::vector<short> out;
  std::vector<double> ratios;
  for (auto _ : state) ratios.push_back(pairedRatio(corpus() / name, out));
  state.counters["ours_vs_gme"] = median(ratios);
}
BENCHMARK_CAPTURE(BM_OursAgainstGameMusicEmuOn, kdl3, "chipplayer__kdl3_mission_completed_xid6.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_OursAgainstGameMusicEmuOn, super_bombliss, "libsfx__super_bombliss.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_OursAgainstGameMusicEmuOn, satorivania, "aikiriao__satorivania_eyes_on_me_amk.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

}  // namespace

namespace {

// The S-DSP alone, all eight voices playing a looping sample with echo on: its share of the cost.
void BM_DspOnly(benchmark::State& state) {
  std::vector<std::uint8_t> ram(0x10000, 0);
  kantelo::emu::Dsp dsp(ram.data());
  using namespace kantelo::dspreg;
  ram[0x0200] = 0x00;
  ram[0x0201] = 0x03;
  ram[0x0202] = 0x00;
  ram[0x0203] = 0x03;
  for (int b = 0; b < 4; ++b) {
    ram[0x0300 + b * 9] = static_cast<std::uint8_t>(0x84 | (b == 3 ? 0x03 : 0));
    for (int i = 1; i < 9; ++i) ram[0x0300 + b * 9 + i] = static_cast<std::uint8_t>(i * 37 + b);
  }
  dsp.write(kFlg, 0x00);
  dsp.write(kDir, 0x02);
  dsp.write(kEsa, 0x80);
  dsp.write(kEdl, 0x04);
  dsp.write(kEon, 0xFF);
  dsp.write(kEfb, 0x40);
  dsp.write(kMvolL, 0x60);
  dsp.write(kMvolR, 0x60);
  dsp.write(kEvolL, 0x30);
  dsp.write(kEvolR, 0x30);
  for (int t = 0; t < 8; ++t) dsp.write(static_cast<std::uint8_t>(t * 0x10 + kFir), 0x10);
  for (int v = 0; v < 8; ++v) {
    dsp.write(static_cast<std::uint8_t>(v * 0x10 + kPitchH), static_cast<std::uint8_t>(0x08 + v));
    dsp.write(static_cast<std::uint8_t>(v * 0x10 + kVolL), 0x30);
    dsp.write(static_cast<std::uint8_t>(v * 0x10 + kVolR), 0x30);
    dsp.write(static_cast<std::uint8_t>(v * 0x10 + kAdsr0), 0x8F);
    dsp.write(static_cast<std::uint8_t>(v * 0x10 + kAdsr1), 0xE0);
  }
  dsp.write(kKon, 0xFF);
  constexpr int kSamples = 32000;
  std::vector<std::int16_t> out(kSamples * 2);
  for (auto _ : state) {
    dsp.setOutput(out.data(), kSamples);
    dsp.run(kSamples * kantelo::emu::Dsp::kClocksPerSample);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DspOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The S-DSP alone on a song's own state: the file played directly for two seconds, then one second
// more of the S-DSP from a copy of that moment, without the CPU. The voices go on as they were
// (no new key-ons), which is what the S-DSP spends most of a song doing.
void BM_DspSong(benchmark::State& state, const char* name) {
  std::ifstream in(corpus() / name, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  kantelo::emu::Apu apu;
  kantelo::player::putFileState(apu, file, kantelo::EchoClear::Auto);
  apu.run(2 * kantelo::emu::kSpc700ClockHz);
  const auto ramAt = apu.ram();
  std::vector<std::uint8_t> ram(ramAt.begin(), ramAt.end());
  const kantelo::emu::Dsp& at = apu.dsp();
  constexpr int kSamples = 32000;
  std::vector<std::int16_t> out(kSamples * 2);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(ramAt.begin(), ramAt.end(), ram.begin());
    kantelo::emu::Dsp dsp(at, ram.data());
    dsp.setOutput(out.data(), kSamples);
    state.ResumeTiming();
    dsp.run(kSamples * kantelo::emu::Dsp::kClocksPerSample);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_DspSong, chrono, "libsfx__chrono_trigger_robo.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DspSong, mana, "snesspcjs__secret_of_mana_binary.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DspSong, axel_f, "peterlemon__axel_f.spc")->Unit(benchmark::kMillisecond)->UseRealTime();
// The songs whose voices mostly rest while still decoding their samples: the S-DSP's share of
// the files where ours fares worst.
BENCHMARK_CAPTURE(BM_DspSong, kdl3, "chipplayer__kdl3_mission_completed_xid6.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DspSong, super_bombliss, "libsfx__super_bombliss.spc")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
