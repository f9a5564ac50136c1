#pragma once
// Finding how long a song plays from the song itself: where its loop starts and how long the loop
// is, or where it stops (a jingle). The virtual APU is deterministic, so the song is run from the
// file's state, faster than real time, and the stream of S-DSP register writes gives its notes:
//
//   The loop is the musical one: the shortest period L, from the earliest start s, such that every
//   note event (key-on with its voice, sample, pitch and volumes; key-off; a voice's volume change)
//   between s and the end of what was run comes back L later, and every one from s + L on was there
//   L earlier, each within one sequencer tick (kMatchToleranceMs), with two whole loops run.
//
// The waveform after one musical loop is often not the same (BRR and interpolation phases drift by
// a few samples), and some songs repeat bit for bit only after several loops: the musical loop is
// the length.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "emu/apu_bus.h"
#include "spc/echo_clear.h"
#include "spc/song_length.h"

namespace kantelo::player {

// A note event is matched one loop later within this (a sequencer tick is 16-20 ms).
inline constexpr double kMatchToleranceMs = 25.0;
// An output sample counts as silence up to this magnitude (about -72 dBFS).
inline constexpr int kSilencePeak = 8;

enum class LengthKind { Unknown, Loop, End };
std::string_view lengthKindName(LengthKind kind);  // "unknown", "loop", "end"

struct LoopSearchOptions {
  double maxSeconds = 600.0;  // the most music run
  EchoClear echoClear = EchoClear::No;
  // For a loop, also look for the period after which the whole machine recurs (findExactPeriod: a
  // second run of the song, up to maxSeconds).
  bool exactPeriod = false;
  // Look for the loop on a run without sound first (see findSongLength); false runs with sound
  // throughout. The result is the same either way.
  bool soundless = true;
};

struct DetectedLength {
  LengthKind kind = LengthKind::Unknown;
  double introSeconds = 0.0;  // Loop: where the loop starts
  double loopSeconds = 0.0;   // Loop: its length
  // Loop, when asked for: the whole machine's state at exactFrom recurs exactPeriodSeconds later.
  std::optional<double> exactPeriodSeconds;
  double exactFrom = 0.0;
  double endSeconds = 0.0;       // End: where the sound stops for good
  std::string_view method;       // "note events", "silence", or "" when nothing was found
  int eventsPerLoop = 0;         // Loop: note events in one loop
  double withinFewMs = 0.0;      // Loop: the share of them that came back within kFewMs
  double searchedSeconds = 0.0;  // how much of the song was run

  // The play time before the fade: intro and loops, or the end.
  double playSeconds(int loops) const {
    return kind == LengthKind::Loop ? introSeconds + loops * loopSeconds : endSeconds;
  }
};

// How closely "within a few milliseconds" is taken for withinFewMs.
inline constexpr double kFewMs = 3.0;

// Runs the song of an SPC file (its bytes) from the recorded state and finds its length; the trace
// it looked at goes to *trace when given (for tests: from a run without sound, it has no blocks).
//
// The note events come from the CPU alone, and the CPU sees the sound only through a few S-DSP
// registers and the echo buffer, so the S-DSP's sound can be left out as long as the CPU reads
// none of them (the APU's soundless guard). Only an end needs the sound: a stage of the search on
// such a run settles nothing but a loop, and only where loud key-ons in the last 20 s (the silence
// an end needs) rule it out there; anywhere else the search runs the song again with sound, from
// that stage on as before.
struct SongTrace;
DetectedLength findSongLength(std::span<const std::uint8_t> file, const LoopSearchOptions& options = {},
                              SongTrace* trace = nullptr);

// How a song with no tagged length is played from its detected one: intro and loops loops, then
// fadeSeconds of fade; an ended song to its end with no fade.
struct LoopPlay {
  int loops = 2;
  double fadeSeconds = 10.0;
};
// Length and fade as the tags would give them (source None when nothing was detected).
SongLength playLength(const DetectedLength& detected, const LoopPlay& rule = {});

// Whether the tagged length fits the detected one: a loop's length is the intro and a whole
// number of loops, an ended song's its end (give or take the tags' rounding to whole seconds).
enum class TagAgreement { Untagged, Undecided, Agrees, Differs };
std::string_view tagAgreementName(TagAgreement agreement);  // "untagged", "undecided", "agrees", "differs"
TagAgreement compareWithTags(const DetectedLength& detected, const SongLength& tagged);

// The analysis alone, for tests: the song's writes (cycles from its start) over spanCycles, and
// the output's peak magnitude per block of kBlockFrames frames.
inline constexpr std::size_t kBlockFrames = 320;  // 10 ms
struct SongTrace {
  std::vector<emu::DspWrite> writes;
  std::vector<std::uint16_t> blockPeak;
  std::vector<float> blockRms;
  std::uint64_t spanCycles = 0;
};

// The note events of a trace: time in cycles and what happened, as one comparable key.
struct NoteEvent {
  std::uint64_t cycle;
  std::uint64_t key;
  bool keyOn;
};
std::vector<NoteEvent> noteEvents(std::span<const emu::DspWrite> writes);

}  // namespace kantelo::player
