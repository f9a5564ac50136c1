#include "player/exact_period.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "emu/apu.h"
#include "emu/state.h"
#include "player/recording.h"

namespace kantelo::player {
namespace {

using emu::Apu;

constexpr std::uint64_t kPhase = 128;  // timers 0 and 1 step every 128 cycles: equal states share it
// The window around each whole number of loops that is searched: the loop's length is known to a
// sequencer tick, and its error grows with each loop.
constexpr double kWindowSeconds = 0.03;
constexpr double kWindowPerLoopSeconds = 0.002;

// What can be seen of the machine: RAM and registers as a snapshot holds them, the S-DSP's inner
// voice state, noise and echo position, and the timers' stages.
struct Fingerprint {
  std::unique_ptr<emu::ApuState> state;
  std::array<emu::Dsp::Voice, 8> voices;
  int noise = 0, echoOffset = 0;
  std::array<emu::Timer, 3> timers;
};

Fingerprint fingerprint(Apu& apu) {
  apu.syncDsp();
  Fingerprint f;
  f.state = std::make_unique<emu::ApuState>(emu::captureState(apu));
  for (int v = 0; v < 8; ++v) f.voices[static_cast<std::size_t>(v)] = apu.dsp().voice(v);
  f.noise = apu.dsp().noise();
  f.echoOffset = apu.dsp().echoFrameOffset();
  for (int t = 0; t < 3; ++t) f.timers[static_cast<std::size_t>(t)] = apu.timer(t);
  return f;
}

bool sameVoice(const emu::Dsp::Voice& a, const emu::Dsp::Voice& b) {
  return a.buffer == b.buffer && a.bufferPos == b.bufferPos && a.interpPos == b.interpPos &&
         a.brrAddress == b.brrAddress && a.brrOffset == b.brrOffset && a.konDelay == b.konDelay &&
         a.envMode == b.envMode && a.env == b.env && a.hiddenEnv == b.hiddenEnv && a.envxOut == b.envxOut;
}

bool same(const Fingerprint& a, const Fingerprint& b) {
  const auto& r = a.state->regs;
  const auto& s = b.state->regs;
  if (r.pc != s.pc || r.a != s.a || r.x != s.x || r.y != s.y || r.sp != s.sp || r.psw != s.psw) return false;
  if (a.state->ram != b.state->ram || a.state->dsp != b.state->dsp || a.state->extraRam != b.state->extraRam)
    return false;
  for (std::size_t v = 0; v < 8; ++v)
    if (!sameVoice(a.voices[v], b.voices[v])) return false;
  for (std::size_t t = 0; t < 3; ++t) {
    const emu::Timer &x = a.timers[t], &y = b.timers[t];
    if (x.enabled != y.enabled || x.target != y.target || x.stage2 != y.stage2 || x.counter != y.counter)
      return false;
  }
  return a.noise == b.noise && a.echoOffset == b.echoOffset;
}

std::vector<std::int16_t> renderOn(Apu& apu, std::size_t frames) {
  std::vector<std::int16_t> out((frames + 16) * 2);
  apu.setOutput(out.data(), frames + 16);
  apu.run(frames * emu::kCyclesPerSample);
  out.resize(std::min(frames, apu.outputFrames()) * 2);
  apu.setOutput(nullptr, 0);
  return out;
}

}  // namespace

std::optional<ExactPeriod> findExactPeriod(std::span<const std::uint8_t> file, EchoClear echoClear,
                                           double introSeconds, double loopSeconds, double maxSeconds) {
  if (loopSeconds <= 0) return std::nullopt;
  const auto apu = std::make_unique<Apu>();
  putFileState(*apu, file, echoClear);
  const std::uint64_t start = apu->cycles();
  const auto cyclesOf = [](double s) {
    return static_cast<std::uint64_t>(std::max(0.0, s) * emu::kSpc700ClockHz);
  };
  // The held state: a little after the loop's start, on the timers' phase.
  apu->run((cyclesOf(introSeconds + 0.5) / kPhase + 1) * kPhase);
  const std::uint64_t anchorAt = apu->cycles();
  const Fingerprint anchor = fingerprint(*apu);
  const auto held = std::make_unique<Apu>();
  held->copyStateFrom(*apu);
  const std::uint64_t end = start + cyclesOf(maxSeconds);
  for (int loops = 1;; ++loops) {
    const double window = kWindowSeconds + loops * kWindowPerLoopSeconds;
    const std::uint64_t centre = anchorAt + cyclesOf(loops * loopSeconds);
    const std::uint64_t from = centre - cyclesOf(window), to = centre + cyclesOf(window);
    if (to > end) return std::nullopt;
    // On in steps of the phase, so every stop lies on it.
    if (from > apu->cycles()) apu->run((from - apu->cycles()) / kPhase * kPhase);
    while (apu->cycles() <= to) {
      if ((apu->cycles() - anchorAt) % kPhase == 0 && apu->regs().pc == anchor.state->regs.pc &&
          same(fingerprint(*apu), anchor)) {
        const std::uint64_t period = apu->cycles() - anchorAt;
        const auto here = std::make_unique<Apu>();
        here->copyStateFrom(*apu);
        const auto confirm = static_cast<std::size_t>(kExactConfirmSeconds * kOutputRate);
        const auto again = std::make_unique<Apu>();
        again->copyStateFrom(*held);
        if (renderOn(*again, confirm) == renderOn(*here, confirm))
          return ExactPeriod{static_cast<double>(period) / emu::kSpc700ClockHz,
                             static_cast<double>(anchorAt - start) / emu::kSpc700ClockHz};
      }
      apu->run(kPhase);
    }
  }
}

}  // namespace kantelo::player
