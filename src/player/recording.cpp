#include "player/recording.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "player/snapshot_file.h"
#include "player/virtual_apu_port.h"
#include "spc/prepare_image.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace kantelo::player {
namespace {

using emu::Apu;
using emu::ApuState;
using emu::kCyclesPerSample;
using emu::kSpc700ClockHz;

constexpr std::uint8_t kReti = 0x7F;
// How long the song may take to come back after the load has returned.
constexpr std::uint64_t kResumeBoundCycles = kSpc700ClockHz;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw KanteloError(kErrFileNotFound, "File not found");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t framesFor(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kOutputRate));
}

// The echo region as the load clears it, under the same rule.
void clearEchoRegion(ApuState& state, std::int32_t echoClear) {
  if (!echoClearApplies(echoClear, state.dsp[dspreg::kFlg])) return;
  const auto start = static_cast<std::size_t>(EchoStartOf(state.dsp));
  const std::size_t end =
      std::min<std::size_t>(start + static_cast<std::size_t>(EchoSizeOf(state.dsp)), 0x10000);
  std::fill(state.ram.begin() + start, state.ram.begin() + end, 0);
  if (end > 0xFFC0)
    std::fill(state.extraRam.begin() + (std::max<std::size_t>(start, 0xFFC0) - 0xFFC0),
              state.extraRam.begin() + (end - 0xFFC0), 0);
}

void record(Apu& apu, std::vector<std::int16_t>& out) {
  const std::size_t frames = out.size() / 2;
  while (apu.outputFrames() < frames) apu.run((frames - apu.outputFrames()) * kCyclesPerSample);
}

std::vector<std::int16_t> renderDirect(const std::filesystem::path& file, const RenderOptions& options) {
  const std::vector<std::uint8_t> bytes = readFile(file);
  Apu apu;
  putFileState(apu, bytes, options.echoClear);
  std::vector<std::int16_t> out(framesFor(options.seconds) * 2);
  apu.setOutput(out.data(), out.size() / 2);
  record(apu, out);
  return out;
}

std::vector<std::int16_t> renderUploaded(const std::filesystem::path& file, const RenderOptions& options) {
  VirtualApuPort port;
  HeadlessHost host;
  MainState state;
  state.EchoClearMode = options.echoClear;
  SteadyClock clock;  // bounds the load's waits only; APU time moves by the port calls
  Loader loader(port, host, host, state, clock);

  std::vector<std::int16_t> out(framesFor(options.seconds) * 2);
  Apu& apu = port.apu();
  bool retiNext = false;
  bool resumed = false;
  // The boot stub hands the CPU back to the song with RETI; recording starts with the song's
  // next instruction, wherever in the load's port traffic that happens.
  apu.setInstructionHook([&](const Apu& a) {
    if (resumed) return;
    if (retiNext) {
      resumed = true;
      port.apu().setOutput(out.data(), out.size() / 2);
      return;
    }
    retiNext = a.peek(a.regs().pc) == kReti;
  });
  loader.LoadAPU(file.string());
  if (auto failure = host.loadFailure()) throw *failure;
  const std::uint64_t giveUp = apu.cycles() + kResumeBoundCycles;
  while (!resumed && apu.cycles() < giveUp) apu.run(kCyclesPerSample);
  apu.setInstructionHook({});
  if (!resumed) throw KanteloError(kErrLoad, "The song did not resume after the load");
  record(apu, out);
  return out;
}

void putLe(std::vector<char>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

void putFileState(Apu& apu, std::span<const std::uint8_t> file, std::int32_t echoClear) {
  ApuState state = stateFromSnapshot(file);
  clearEchoRegion(state, echoClear);
  loadState(apu, state);
  // A file does not record where the timers' dividers stood. Start the song one cycle before they
  // step (a cycle count of 127 modulo 128), as other players of these files do, so that renderings
  // of the same file line up: the time skipped counts for nothing.
  const std::uint64_t now = apu.cycles();
  apu.restartClocksAt(now + (127 - now % 128 + 128) % 128);
}

std::vector<std::int16_t> renderSong(const std::filesystem::path& file, const RenderOptions& options) {
  return options.direct ? renderDirect(file, options) : renderUploaded(file, options);
}

void writeWav(const std::filesystem::path& path, std::span<const std::int16_t> stereo) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(stereo.size() * 2);
  std::vector<char> b;
  b.reserve(44 + dataBytes);
  for (char c : std::string_view("RIFF")) b.push_back(c);
  putLe(b, 36 + dataBytes, 4);
  for (char c : std::string_view("WAVEfmt ")) b.push_back(c);
  putLe(b, 16, 4);               // format chunk size
  putLe(b, 1, 2);                // PCM
  putLe(b, 2, 2);                // channels
  putLe(b, kOutputRate, 4);      // frames per second
  putLe(b, kOutputRate * 4, 4);  // bytes per second
  putLe(b, 4, 2);                // bytes per frame
  putLe(b, 16, 2);               // bits per sample
  for (char c : std::string_view("data")) b.push_back(c);
  putLe(b, dataBytes, 4);
  // The samples in place, low byte first: a push_back a byte at a time cost about 1% of a render.
  const std::size_t at = b.size();
  b.resize(at + dataBytes);
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    const auto u = static_cast<std::uint16_t>(stereo[i]);
    b[at + 2 * i] = static_cast<char>(u & 0xFF);
    b[at + 2 * i + 1] = static_cast<char>(u >> 8);
  }
  std::ofstream f(path, std::ios::binary);
  if (!f.write(b.data(), static_cast<std::streamsize>(b.size())))
    throw KanteloError(kErrPathFileAccess, "Path/File access error");
}

}  // namespace kantelo::player
