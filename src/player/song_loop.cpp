#include "player/song_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "base/dsp_registers.h"
#include "emu/apu.h"
#include "player/exact_period.h"
#include "player/recording.h"
#include "spc/spc_layout.h"

namespace kantelo::player {
namespace {

using emu::DspWrite;
using emu::kCyclesPerSample;
using emu::kSpc700ClockHz;

constexpr std::int64_t cyclesOf(double seconds) {
  return static_cast<std::int64_t>(seconds * kSpc700ClockHz);
}
constexpr double secondsOf(std::int64_t cycles) {
  return static_cast<double>(cycles) / kSpc700ClockHz;
}

constexpr std::int64_t kTolerance = cyclesOf(kMatchToleranceMs / 1000.0);
constexpr std::int64_t kFew = cyclesOf(kFewMs / 1000.0);
// Shorter repeats are a trill or a drum pattern, not a song's loop.
constexpr std::int64_t kMinLoop = cyclesOf(1.0);
// A loop needs a key-on in it to be told from a held drone.
constexpr int kMinKeyOnsPerLoop = 1;
// A song has ended once its output has stayed silent this long.
constexpr double kEndSilenceSeconds = 20.0;
// The search looks at the song at these points and stops at the first that settles it: most
// songs loop within the first two minutes, and every extra stretch costs emulation.
constexpr std::array<double, 5> kStages = {60.0, 150.0, 300.0, 450.0, 600.0};
// Anchors: the last few key-ons of distinct notes, all of which a candidate loop must bring back.
constexpr std::size_t kAnchors = 12;
constexpr std::int64_t kAnchorShare = 4;  // anchors lie in the last quarter of the run

// The event keys: a kind in the top byte, the rest as each kind needs.
enum : std::uint64_t { kKeyOnKind = 1, kKeyOffKind = 2, kVolumeKind = 3 };
constexpr std::uint64_t key(std::uint64_t kind, std::uint64_t rest) {
  return kind << 56 | rest;
}

// The song run from the file's state, its trace growing with each extend(); without sound, the
// trace has no blocks, and holds only as long as the guard has not tripped.
class SongRun {
 public:
  SongRun(std::span<const std::uint8_t> file, EchoClear echoClear, bool soundless,
          std::uint16_t watchFrom = emu::kBootRomBase) {
    putFileState(apu_, file, echoClear);
    start_ = apu_.cycles();
    startRegisters_ = apu_.dspRegisters();
    apu_.setDspWriteLog(&log_);
    apu_.setSoundless(soundless, watchFrom);
  }
  SongRun(const SongRun&) = delete;
  SongRun& operator=(const SongRun&) = delete;

  // Runs the song on to seconds from its start.
  void extend(double seconds) {
    const auto target = static_cast<std::uint64_t>(cyclesOf(seconds));
    constexpr std::size_t kChunk = kBlockFrames * 64;
    while (trace_.spanCycles < target) {
      const std::uint64_t want =
          std::min<std::uint64_t>(target - trace_.spanCycles, kChunk * kCyclesPerSample);
      apu_.setOutput(buffer_.data(), buffer_.size() / 2);
      apu_.run(want);
      if (apu_.soundlessTripped()) return;
      trace_.spanCycles += want;
      take(std::span(buffer_.data(), apu_.outputFrames() * 2));
    }
    for (const DspWrite& w : log_) trace_.writes.push_back({w.cycle - start_, w.address, w.value});
    log_.clear();
  }
  // Whether the trace holds: false once a run without sound has read what only sound changes.
  bool holds() const { return !apu_.soundlessTripped(); }
  // Where a new run without sound would have to watch the reads from (see Apu::soundlessWatchFrom).
  std::uint16_t watchFrom() const { return apu_.soundlessWatchFrom(); }
  const std::array<std::uint8_t, 128>& startRegisters() const { return startRegisters_; }
  const SongTrace& trace() const { return trace_; }
  SongTrace takeTrace() { return std::move(trace_); }

 private:
  // The frames into the blocks' peak and loudness.
  void take(std::span<const std::int16_t> frames) {
    for (std::size_t i = 0; i < frames.size(); i += 2) {
      const int l = frames[i], r = frames[i + 1];
      peak_ = std::max({peak_, std::abs(l), std::abs(r)});
      squares_ += static_cast<double>(l) * l + static_cast<double>(r) * r;
      if (++inBlock_ < kBlockFrames) continue;
      trace_.blockPeak.push_back(static_cast<std::uint16_t>(std::min(peak_, 0xFFFF)));
      trace_.blockRms.push_back(static_cast<float>(std::sqrt(squares_ / (2.0 * kBlockFrames))));
      peak_ = 0;
      squares_ = 0;
      inBlock_ = 0;
    }
  }

  emu::Apu apu_;
  std::uint64_t start_ = 0;
  std::array<std::uint8_t, 128> startRegisters_{};
  std::vector<DspWrite> log_;
  // Room for a chunk and the few frames a run's last instruction may make past it.
  std::vector<std::int16_t> buffer_ = std::vector<std::int16_t>((kBlockFrames * 64 + 16) * 2);
  SongTrace trace_;
  int peak_ = 0;
  double squares_ = 0;
  std::size_t inBlock_ = 0;
};

// The events with their keys numbered densely, each key's times in order.
class EventIndex {
 public:
  explicit EventIndex(std::vector<NoteEvent> events) : events_(std::move(events)) {
    std::vector<std::uint64_t> keys;
    keys.reserve(events_.size());
    for (const NoteEvent& e : events_) keys.push_back(e.key);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    times_.resize(keys.size());
    ids_.reserve(events_.size());
    for (const NoteEvent& e : events_) {
      const auto id =
          static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), e.key) - keys.begin());
      ids_.push_back(id);
      times_[id].push_back(static_cast<std::int64_t>(e.cycle));
    }
  }
  const std::vector<NoteEvent>& events() const { return events_; }
  std::int64_t time(std::size_t i) const { return static_cast<std::int64_t>(events_[i].cycle); }
  // The time of event i's kind nearest to at, if one lies within the tolerance.
  std::optional<std::int64_t> near(std::size_t i, std::int64_t at) const {
    const auto& t = times_[ids_[i]];
    auto it = std::lower_bound(t.begin(), t.end(), at - kTolerance);
    std::optional<std::int64_t> best;
    for (; it != t.end() && *it <= at + kTolerance; ++it)
      if (!best || std::abs(*it - at) < std::abs(*best - at)) best = *it;
    return best;
  }
  const std::vector<std::int64_t>& sameKind(std::size_t i) const { return times_[ids_[i]]; }

 private:
  std::vector<NoteEvent> events_;
  std::vector<std::size_t> ids_;
  std::vector<std::vector<std::int64_t>> times_;
};

struct LoopFit {
  std::int64_t start = 0, length = 0;
};

// The earliest start from which the events recur with period length over span, if two whole
// loops fit after it.
std::optional<LoopFit> fitLoop(const EventIndex& index, std::int64_t length, std::int64_t span) {
  std::int64_t from = 0;
  const auto& events = index.events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::int64_t t = index.time(i);
    if (t + length + kTolerance <= span && !index.near(i, t + length)) from = std::max(from, t + 1);
    if (t - length - kTolerance >= 0 && !index.near(i, t - length)) from = std::max(from, t - length + 1);
  }
  auto first = std::find_if(events.begin(), events.end(),
                            [&](const NoteEvent& e) { return static_cast<std::int64_t>(e.cycle) >= from; });
  if (first == events.end()) return std::nullopt;
  const auto start = static_cast<std::int64_t>(first->cycle);
  if (start + 2 * length > span || start > span / 2) return std::nullopt;
  const auto keyOns = std::count_if(first, events.end(), [&](const NoteEvent& e) {
    return e.keyOn && static_cast<std::int64_t>(e.cycle) < start + length;
  });
  if (keyOns < kMinKeyOnsPerLoop) return std::nullopt;
  return LoopFit{start, length};
}

// Periods that every anchor (the last key-ons of distinct notes near the end, where a looping
// song is surely in its loop) comes back after, shortest first.
std::vector<std::int64_t> candidateLoops(const EventIndex& index, std::int64_t span) {
  const auto& events = index.events();
  std::vector<std::size_t> anchors;
  for (std::size_t i = events.size(); i-- > 0 && anchors.size() < kAnchors;) {
    if (index.time(i) < span - span / kAnchorShare) break;
    if (!events[i].keyOn) continue;
    if (std::none_of(anchors.begin(), anchors.end(),
                     [&](std::size_t a) { return events[a].key == events[i].key; }))
      anchors.push_back(i);
  }
  std::vector<std::int64_t> out;
  if (anchors.empty()) return out;
  const std::int64_t t0 = index.time(anchors[0]);
  for (const std::int64_t earlier : index.sameKind(anchors[0])) {
    const std::int64_t length = t0 - earlier;
    if (length < kMinLoop) continue;
    const bool all = std::all_of(anchors.begin() + 1, anchors.end(), [&](std::size_t a) {
      return index.near(a, index.time(a) - length).has_value();
    });
    if (all) out.push_back(length);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The loop's length as most of its events give it (the median of their distances one loop on),
// and the share of them within a few milliseconds of it.
std::pair<std::int64_t, double> refineLoop(const EventIndex& index, const LoopFit& fit, std::int64_t span) {
  std::vector<std::int64_t> distances;
  for (std::size_t i = 0; i < index.events().size(); ++i) {
    const std::int64_t t = index.time(i);
    if (t < fit.start || t + fit.length + kTolerance > span) continue;
    if (const auto partner = index.near(i, t + fit.length)) distances.push_back(*partner - t);
  }
  if (distances.empty()) return {fit.length, 0.0};
  std::nth_element(distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2),
                   distances.end());
  const std::int64_t length = distances[distances.size() / 2];
  const auto close = std::count_if(distances.begin(), distances.end(),
                                   [&](std::int64_t d) { return std::abs(d - length) <= kFew; });
  return {length, static_cast<double>(close) / static_cast<double>(distances.size())};
}

std::optional<DetectedLength> findLoop(const SongTrace& trace) {
  const EventIndex index(noteEvents(trace.writes));
  const auto span = static_cast<std::int64_t>(trace.spanCycles);
  for (const std::int64_t candidate : candidateLoops(index, span)) {
    auto fit = fitLoop(index, candidate, span);
    if (!fit) continue;
    const auto [length, close] = refineLoop(index, *fit, span);
    if (length != fit->length) {
      if (auto refined = fitLoop(index, length, span)) fit = refined;
    }
    DetectedLength out;
    out.kind = LengthKind::Loop;
    out.method = "note events";
    out.introSeconds = secondsOf(fit->start);
    out.loopSeconds = secondsOf(fit->length);
    out.withinFewMs = close;
    out.eventsPerLoop =
        static_cast<int>(std::count_if(index.events().begin(), index.events().end(), [&](const NoteEvent& e) {
          const auto t = static_cast<std::int64_t>(e.cycle);
          return t >= fit->start && t < fit->start + fit->length;
        }));
    return out;
  }
  return std::nullopt;
}

// The end, when the output has stayed silent long enough up to the end of the trace.
std::optional<DetectedLength> findEnd(const SongTrace& trace) {
  const auto& peaks = trace.blockPeak;
  std::size_t loudEnd = peaks.size();
  while (loudEnd > 0 && peaks[loudEnd - 1] <= kSilencePeak) --loudEnd;
  const double blockSeconds = static_cast<double>(kBlockFrames) / kOutputRate;
  if (static_cast<double>(peaks.size() - loudEnd) * blockSeconds < kEndSilenceSeconds) return std::nullopt;
  DetectedLength out;
  out.kind = LengthKind::End;
  out.method = "silence";
  out.endSeconds = static_cast<double>(loudEnd) * blockSeconds;
  return out;
}

// Whether the trace's last kEndSilenceSeconds hold key-ons that are surely heard, so that no end can
// lie there: enough of them, each of a voice whose volume, envelope and pitch let it sound, loud
// enough that even a quiet sample stays well above kSilencePeak, with the output on. A fade that
// keys notes on at a whisper is no such key-on; where this says no, the sound decides.
bool keyOnsRuleOutAnEnd(const SongTrace& trace, const std::array<std::uint8_t, 128>& start) {
  constexpr int kHeardKeyOns = 4;
  constexpr int kLoudVolumes = 512;               // |VOL| * |MVOL|: a full-scale sample peaks at 8 * 128 then
  constexpr std::int64_t kLead = cyclesOf(0.05);  // a key-on sounds a few samples later
  const auto span = static_cast<std::int64_t>(trace.spanCycles);
  const std::int64_t from = span - cyclesOf(kEndSilenceSeconds), to = span - kLead;
  if (from < 0) return false;
  std::array<std::uint8_t, 128> regs = start;
  const auto magnitude = [&](int address) { return std::abs(int{static_cast<std::int8_t>(regs[address])}); };
  int heard = 0;
  for (const DspWrite& w : trace.writes) {
    regs[w.address & 0x7F] = w.value;
    const auto t = static_cast<std::int64_t>(w.cycle);
    if (w.address != dspreg::kKon || t < from || t >= to) continue;
    const int flg = regs[dspreg::kFlg];
    if (flg & (dspreg::kFlgMute | dspreg::kFlgSoftReset)) continue;
    const int master = std::max(magnitude(dspreg::kMvolL), magnitude(dspreg::kMvolR));
    for (int v = 0; v < 8; ++v) {
      if (!(w.value >> v & 1)) continue;
      const int base = v * 0x10;
      const int gain = regs[base + dspreg::kGain];
      const bool envelopeRises =
          (regs[base + dspreg::kAdsr0] & 0x80) || (gain & 0x80 ? gain & 0x40 : gain & 0x7F);
      const bool moves = regs[base + dspreg::kPitchL] || (regs[base + dspreg::kPitchH] & 0x3F);
      const int volume = std::max(magnitude(base + dspreg::kVolL), magnitude(base + dspreg::kVolR));
      if (envelopeRises && moves && volume * master >= kLoudVolumes) ++heard;
    }
  }
  return heard >= kHeardKeyOns;
}

}  // namespace

std::string_view lengthKindName(LengthKind kind) {
  switch (kind) {
    case LengthKind::Loop:
      return "loop";
    case LengthKind::End:
      return "end";
    case LengthKind::Unknown:
      break;
  }
  return "unknown";
}

SongLength playLength(const DetectedLength& detected, const LoopPlay& rule) {
  SongLength out;
  if (detected.kind == LengthKind::Unknown) return out;
  out.lengthSeconds = detected.playSeconds(rule.loops);
  out.fadeSeconds = detected.kind == LengthKind::Loop ? rule.fadeSeconds : 0.0;
  out.lengthSource = out.fadeSource = LengthSource::Detected;
  return out;
}

std::string_view tagAgreementName(TagAgreement agreement) {
  switch (agreement) {
    case TagAgreement::Untagged:
      return "untagged";
    case TagAgreement::Agrees:
      return "agrees";
    case TagAgreement::Differs:
      return "differs";
    case TagAgreement::Undecided:
      break;
  }
  return "undecided";
}

TagAgreement compareWithTags(const DetectedLength& detected, const SongLength& tagged) {
  // The ID666 fields hold whole seconds, which taggers round either way.
  constexpr double kSlack = 1.5;
  // Beyond this many loops a tag no longer says anything about the loop.
  constexpr int kMostLoops = 8;
  if (!tagged.known()) return TagAgreement::Untagged;
  const double length = tagged.lengthSeconds;
  switch (detected.kind) {
    case LengthKind::Unknown:
      return TagAgreement::Undecided;
    case LengthKind::End:
      // An ended song's tag may leave a little time after the end as well.
      return length >= detected.endSeconds - kSlack && length <= detected.endSeconds + 2 * kSlack
                 ? TagAgreement::Agrees
                 : TagAgreement::Differs;
    case LengthKind::Loop:
      for (int loops = 1; loops <= kMostLoops; ++loops)
        if (std::abs(length - detected.playSeconds(loops)) <= kSlack) return TagAgreement::Agrees;
      return TagAgreement::Differs;
  }
  return TagAgreement::Undecided;
}

std::vector<NoteEvent> noteEvents(std::span<const DspWrite> writes) {
  std::array<std::uint8_t, 128> regs{};
  std::vector<NoteEvent> out;
  for (const DspWrite& w : writes) {
    const int voice = w.address >> 4, reg = w.address & 0x0F;
    const std::uint8_t before = regs[w.address & 0x7F];
    regs[w.address & 0x7F] = w.value;
    if (w.address == dspreg::kKon) {
      for (int v = 0; v < 8; ++v) {
        if (!(w.value >> v & 1)) continue;
        const auto* r = &regs[static_cast<std::size_t>(v * 0x10)];
        const std::uint64_t pitch = (r[dspreg::kPitchH] & 0x3F) << 8 | r[dspreg::kPitchL];
        const std::uint64_t rest =
            std::uint64_t{r[dspreg::kVolL]} << 33 | std::uint64_t{r[dspreg::kVolR]} << 25 |
            std::uint64_t{r[dspreg::kSrcn]} << 17 | pitch << 3 | static_cast<std::uint64_t>(v);
        out.push_back({w.cycle, key(kKeyOnKind, rest), true});
      }
    } else if (w.address == dspreg::kKoff) {
      const std::uint8_t rising = w.value & ~before;
      for (int v = 0; v < 8; ++v)
        if (rising >> v & 1) out.push_back({w.cycle, key(kKeyOffKind, static_cast<std::uint64_t>(v)), false});
    } else if (voice < 8 && (reg == dspreg::kVolL || reg == dspreg::kVolR)) {
      out.push_back({w.cycle, key(kVolumeKind, std::uint64_t{w.address} << 8 | w.value), false});
    }
  }
  return out;
}

DetectedLength findSongLength(std::span<const std::uint8_t> file, const LoopSearchOptions& options,
                              SongTrace* trace) {
  std::vector<double> stages;
  for (const double stage : kStages)
    if (stages.empty() || std::min(stage, options.maxSeconds) > stages.back())
      stages.push_back(std::min(stage, options.maxSeconds));
  DetectedLength out;
  // Stages settled by the run without sound, and what it found; the rest need the sound.
  std::size_t settled = 0;
  std::optional<SongRun> run;
  // A run without sound starts over, its reads watched from lower down, where the echo moves below
  // where they were (most songs set up their echo once, early on).
  constexpr int kSoundlessRuns = 3;
  std::uint16_t watchFrom = emu::kBootRomBase;
  for (int runs = 0; options.soundless && runs < kSoundlessRuns; ++runs) {
    run.emplace(file, options.echoClear, true, watchFrom);
    settled = 0;
    out = {};
    for (; settled < stages.size(); ++settled) {
      run->extend(stages[settled]);
      if (!run->holds() || !keyOnsRuleOutAnEnd(run->trace(), run->startRegisters())) break;
      out.searchedSeconds = stages[settled];
      if (auto found = findLoop(run->trace())) {
        found->searchedSeconds = stages[settled];
        out = *found;
        break;
      }
    }
    if (run->holds() || run->watchFrom() >= watchFrom) break;
    watchFrom = run->watchFrom();
  }
  if (!options.soundless || (settled < stages.size() && out.kind == LengthKind::Unknown)) {
    run.emplace(file, options.echoClear, false);
    if (settled > 0) run->extend(stages[settled - 1]);
    for (; settled < stages.size(); ++settled) {
      run->extend(stages[settled]);
      out.searchedSeconds = stages[settled];
      std::optional<DetectedLength> found = findEnd(run->trace());
      if (!found) found = findLoop(run->trace());
      if (found) {
        found->searchedSeconds = stages[settled];
        out = *found;
        break;
      }
    }
  }
  if (trace) *trace = run->takeTrace();
  if (options.exactPeriod && out.kind == LengthKind::Loop) {
    if (const auto exact =
            findExactPeriod(file, options.echoClear, out.introSeconds, out.loopSeconds, options.maxSeconds)) {
      out.exactPeriodSeconds = exact->seconds;
      out.exactFrom = exact->from;
    }
  }
  return out;
}

}  // namespace kantelo::player
