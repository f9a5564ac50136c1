// Loop and end detection on the corpus, each result checked against the song's own trace by an
// independent reading: the note events one loop on, no shorter loop, the loudness of the two
// passes, and silence after an end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "emu/apu_bus.h"
#include "player/playlist.h"
#include "player/recording.h"
#include "player/song_loop.h"
#include "player/wav_export.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

constexpr double kHz = emu::kSpc700ClockHz;
constexpr auto kTolerance = static_cast<std::int64_t>(kMatchToleranceMs / 1000.0 * kHz);

// Songs that neither loop nor end, and why.
const std::map<std::string, std::string> kNeither = {
    {"snestracker__derp_pc2000.spc", "a test program holding one note: five note events in all"},
};

using Times = std::map<std::uint64_t, std::vector<std::int64_t>>;

Times timesByKey(const std::vector<NoteEvent>& events) {
  Times out;
  for (const NoteEvent& e : events) out[e.key].push_back(static_cast<std::int64_t>(e.cycle));
  return out;
}

bool hasNear(const Times& times, std::uint64_t key, std::int64_t at) {
  const auto& t = times.at(key);
  const auto it = std::lower_bound(t.begin(), t.end(), at - kTolerance);
  return it != t.end() && *it <= at + kTolerance;
}

// Whether every event from from on comes back shift later (where that is before to), and every one in
// [from + shift, to) was there shift earlier.
bool recurs(const std::vector<NoteEvent>& events, const Times& times, std::int64_t from, std::int64_t shift,
            std::int64_t to) {
  for (const NoteEvent& e : events) {
    const auto t = static_cast<std::int64_t>(e.cycle);
    if (t >= from && t + shift + kTolerance <= to && !hasNear(times, e.key, t + shift)) return false;
    if (t >= from + shift && t < to && !hasNear(times, e.key, t - shift)) return false;
  }
  return true;
}

// The loudness in dB of each second of a pass, from the trace's 10 ms blocks.
std::vector<double> loudness(const SongTrace& trace, double from, double seconds) {
  const double blocksPerSecond = static_cast<double>(kOutputRate) / kBlockFrames;
  std::vector<double> out;
  for (double s = 0; s + 1.0 <= seconds; s += 1.0) {
    double squares = 0;
    const auto first = static_cast<std::size_t>((from + s) * blocksPerSecond);
    const auto count = static_cast<std::size_t>(blocksPerSecond);
    for (std::size_t b = first; b < first + count && b < trace.blockRms.size(); ++b)
      squares += static_cast<double>(trace.blockRms[b]) * trace.blockRms[b];
    out.push_back(10.0 * std::log10(squares / static_cast<double>(count) + 1.0));
  }
  return out;
}

void checkLoop(const DetectedLength& d, const SongTrace& trace) {
  const std::vector<NoteEvent> events = noteEvents(trace.writes);
  const Times times = timesByKey(events);
  const auto intro = static_cast<std::int64_t>(std::llround(d.introSeconds * kHz));
  const auto loop = static_cast<std::int64_t>(std::llround(d.loopSeconds * kHz));
  const auto span = static_cast<std::int64_t>(trace.spanCycles);
  ASSERT_LE(intro + 2 * loop, span) << "two loops were run";
  // The second pass is the first one shifted by a loop, and so on to the end of what was run.
  EXPECT_TRUE(recurs(events, times, intro, loop, intro + 2 * loop));
  EXPECT_TRUE(recurs(events, times, intro, loop, span));
  EXPECT_GE(d.eventsPerLoop, 1);
  // No shorter period brings the events back over that run, in steps well within the matching
  // tolerance (two passes of a bar that opens the loop twice are no loop).
  for (std::int64_t shorter = static_cast<std::int64_t>(kHz); shorter < loop - 2 * kTolerance;
       shorter += kTolerance / 5)
    ASSERT_FALSE(recurs(events, times, intro, shorter, span)) << "also loops after " << shorter / kHz << " s";
  // The two passes sound alike, second by second.
  const std::vector<double> a = loudness(trace, d.introSeconds, d.loopSeconds);
  const std::vector<double> b = loudness(trace, d.introSeconds + d.loopSeconds, d.loopSeconds);
  double worst = 0, sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    worst = std::max(worst, std::abs(a[i] - b[i]));
    sum += std::abs(a[i] - b[i]);
  }
  if (!a.empty()) {
    EXPECT_LT(sum / static_cast<double>(a.size()), 1.0) << "mean loudness difference, dB";
    EXPECT_LT(worst, 6.0) << "largest loudness difference of a second, dB";
  }
}

void checkEnd(const DetectedLength& d, const SongTrace& trace) {
  const auto end = static_cast<std::size_t>(std::llround(d.endSeconds * kOutputRate / kBlockFrames));
  ASSERT_LE(end, trace.blockPeak.size());
  EXPECT_GE(static_cast<double>(trace.blockPeak.size() - end) * kBlockFrames / kOutputRate, 20.0);
  for (std::size_t b = end; b < trace.blockPeak.size(); ++b)
    ASSERT_LE(trace.blockPeak[b], kSilencePeak)
        << "sound at " << static_cast<double>(b) * kBlockFrames / kOutputRate;
  if (end > 0) {
    EXPECT_GT(trace.blockPeak[end - 1], kSilencePeak) << "the end is where the sound stops";
  }
}

// The search as it runs (without sound while it can) finds what a run with sound throughout finds,
// field for field; that one's trace, with its sound, shows the result.
TEST(SongLoop, EveryCorpusSongLoopsOrEndsAsItsTraceShows) {
  KANTELO_REQUIRE_SHARED("corpus");
  for (const auto& file : testing::corpusFiles()) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    SongTrace trace;
    const std::vector<std::uint8_t> bytes = readSongBytes(file);
    const DetectedLength d = findSongLength(bytes, {.soundless = false}, &trace);
    const DetectedLength fast = findSongLength(bytes);
    EXPECT_EQ(fast.kind, d.kind);
    EXPECT_EQ(fast.method, d.method);
    EXPECT_EQ(fast.introSeconds, d.introSeconds);
    EXPECT_EQ(fast.loopSeconds, d.loopSeconds);
    EXPECT_EQ(fast.endSeconds, d.endSeconds);
    EXPECT_EQ(fast.eventsPerLoop, d.eventsPerLoop);
    EXPECT_EQ(fast.withinFewMs, d.withinFewMs);
    EXPECT_EQ(fast.searchedSeconds, d.searchedSeconds);
    EXPECT_DOUBLE_EQ(static_cast<double>(trace.spanCycles) / kHz, d.searchedSeconds);
    switch (d.kind) {
      case LengthKind::Loop:
        checkLoop(d, trace);
        break;
      case LengthKind::End:
        checkEnd(d, trace);
        break;
      case LengthKind::Unknown:
        EXPECT_TRUE(kNeither.contains(name)) << "neither loops nor ends in " << d.searchedSeconds << " s";
        EXPECT_DOUBLE_EQ(d.searchedSeconds, LoopSearchOptions{}.maxSeconds);
        break;
    }
  }
}

// Without sound, a song that reads nothing only sound changes makes the same S-DSP writes at the
// same cycles as with it. The run without sound starts over where the echo moves below the reads it
// watches (satorivania sets its echo up after the file's state), as the search does.
TEST(SongLoop, ARunWithoutSoundWritesWhatTheRunWithSoundWrites) {
  KANTELO_REQUIRE_SHARED("corpus");
  const struct {
    const char* name;
    int soundlessRuns;
  } songs[] = {
      {"aikiriao__satorivania_eyes_on_me_amk.spc", 2},
      {"legacyspc__dkc2_roller_coaster.spc", 1},
      {"libsfx__chrono_trigger_robo.spc", 1},
  };
  const auto run = [](const std::vector<std::uint8_t>& bytes, bool soundless, std::uint16_t& watchFrom) {
    std::vector<emu::DspWrite> log;
    emu::Apu apu;
    putFileState(apu, bytes, EchoClear::No);
    apu.setDspWriteLog(&log);
    apu.setSoundless(soundless, watchFrom);
    apu.run(30 * emu::kSpc700ClockHz);
    const bool tripped = apu.soundlessTripped();
    watchFrom = tripped ? apu.soundlessWatchFrom() : watchFrom;
    return tripped ? std::optional<std::vector<emu::DspWrite>>{} : log;
  };
  for (const auto& song : songs) {
    SCOPED_TRACE(song.name);
    const std::vector<std::uint8_t> bytes = readSongBytes(testing::corpusDir() / song.name);
    std::uint16_t watchFrom = emu::kBootRomBase;
    const auto withSound = run(bytes, false, watchFrom);
    std::optional<std::vector<emu::DspWrite>> without;
    int runs = 0;
    while (!without && runs++ < 3) without = run(bytes, true, watchFrom);
    EXPECT_EQ(runs, song.soundlessRuns);
    ASSERT_TRUE(without.has_value());
    ASSERT_EQ(without->size(), withSound->size());
    EXPECT_GT(withSound->size(), 1000u);
    for (std::size_t i = 0; i < withSound->size(); ++i) {
      const emu::DspWrite &a = (*withSound)[i], &b = (*without)[i];
      ASSERT_TRUE(a.cycle == b.cycle && a.address == b.address && a.value == b.value) << "write " << i;
    }
  }
}

// A song that keys a loud note on about every 0.4 s, for ever, heard as MVOL and FLG let it.
std::vector<std::uint8_t> keyOnForEver(std::uint8_t mvol, std::uint8_t flg) {
  std::vector<std::uint8_t> file(0x10200, 0);
  const std::string signature = "SNES-SPC700 Sound File Data v0.30";
  std::copy(signature.begin(), signature.end(), file.begin());
  file[0x25] = 0x00, file[0x26] = 0x02, file[0x2B] = 0xEF;  // PC $0200, SP $EF
  std::uint8_t* ram = file.data() + 0x100;
  const std::uint8_t code[] = {
      0x8F, 0x4C, 0xF2,  // MOV $F2,#$4C
      0x8F, 0x01, 0xF3,  // loop: MOV $F3,#$01 (KON voice 0)
      0x8D, 0xFF,        // MOV Y,#$FF
      0xCD, 0x00,        // outer: MOV X,#0
      0x1D,              // inner: DEC X
      0xD0, 0xFD,        // BNE inner
      0xDC,              // DEC Y
      0xD0, 0xF8,        // BNE outer
      0x2F, 0xF1,        // BRA loop
  };
  std::copy(std::begin(code), std::end(code), ram + 0x0200);
  ram[0x0300] = ram[0x0302] = 0x00, ram[0x0301] = ram[0x0303] = 0x04;  // source 0 at $0400, looping
  ram[0x0400] = 0xC3;                                                  // range 12, loop, end
  std::fill(ram + 0x0401, ram + 0x0409, 0x70);
  std::uint8_t* dsp = file.data() + 0x10100;
  dsp[0x00] = dsp[0x01] = 0x7F;  // VOL
  dsp[0x03] = 0x10;              // pitch $1000
  dsp[0x05] = 0x8F, dsp[0x06] = 0xE0;
  dsp[0x0C] = dsp[0x1C] = mvol;
  dsp[0x5D] = 0x03;  // DIR
  dsp[0x6C] = flg;
  return file;
}

// Key-ons that cannot be heard do not stand for sound: a song keying notes on with its output off
// ends where the run with sound says, and one keying them on heard loops.
TEST(SongLoop, KeyOnsRuleOutAnEndOnlyWhereTheyAreHeard) {
  const struct {
    const char* name;
    std::uint8_t mvol, flg;
    LengthKind want;
  } cases[] = {
      {"heard", 0x7F, 0x20, LengthKind::Loop},
      {"master volume 0", 0x00, 0x20, LengthKind::End},
      {"FLG mute", 0x7F, 0x60, LengthKind::End},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = keyOnForEver(c.mvol, c.flg);
    const DetectedLength withSound = findSongLength(file, {.maxSeconds = 60.0, .soundless = false});
    const DetectedLength d = findSongLength(file, {.maxSeconds = 60.0});
    EXPECT_EQ(withSound.kind, c.want);
    EXPECT_EQ(d.kind, withSound.kind);
    EXPECT_EQ(d.loopSeconds, withSound.loopSeconds);
    EXPECT_EQ(d.endSeconds, withSound.endSeconds);
  }
}

// Where the search finds the whole machine recurring, a straight render repeats bit for bit with
// that period, which is a whole number of musical loops.
TEST(SongLoop, AnExactPeriodRepeatsTheRenderBitForBit) {
  KANTELO_REQUIRE_SHARED("corpus");
  for (const char* name : {"peterlemon__speech_synth.spc", "snestracker__derp_pc1000.spc"}) {
    SCOPED_TRACE(name);
    const auto file = testing::corpusDir() / name;
    LoopSearchOptions options;
    options.exactPeriod = true;
    const DetectedLength d = findSongLength(readSongBytes(file), options);
    ASSERT_EQ(d.kind, LengthKind::Loop);
    ASSERT_TRUE(d.exactPeriodSeconds.has_value());
    const double loops = *d.exactPeriodSeconds / d.loopSeconds;
    EXPECT_NEAR(loops, std::round(loops), 0.01);
    const auto from = static_cast<std::size_t>(d.exactFrom * kOutputRate);
    const auto period = static_cast<std::size_t>(std::llround(*d.exactPeriodSeconds * kOutputRate));
    constexpr std::size_t kCompare = 5 * kOutputRate;
    RenderOptions render;
    render.direct = true;
    render.seconds = static_cast<double>(from + period + kCompare + 1) / kOutputRate;
    const std::vector<std::int16_t> all = renderSong(file, render);
    EXPECT_TRUE(std::equal(all.begin() + static_cast<std::ptrdiff_t>(2 * from),
                           all.begin() + static_cast<std::ptrdiff_t>(2 * (from + kCompare)),
                           all.begin() + static_cast<std::ptrdiff_t>(2 * (from + period))));
  }
}

TEST(SongLoop, TagsAgreeWithWholeLoopsOrTheEnd) {
  DetectedLength loop;
  loop.kind = LengthKind::Loop;
  loop.introSeconds = 8.25;
  loop.loopSeconds = 33.25;
  DetectedLength end;
  end.kind = LengthKind::End;
  end.endSeconds = 120.8;
  const auto tagged = [](double seconds) {
    SongLength l;
    l.lengthSeconds = seconds;
    l.lengthSource = LengthSource::Id666Text;
    return l;
  };
  const struct {
    const DetectedLength& detected;
    SongLength tags;
    TagAgreement want;
  } cases[] = {
      {loop, {}, TagAgreement::Untagged},        {loop, tagged(41), TagAgreement::Agrees},
      {loop, tagged(75), TagAgreement::Agrees},  {loop, tagged(92), TagAgreement::Differs},
      {end, tagged(121), TagAgreement::Agrees},  {end, tagged(118), TagAgreement::Differs},
      {end, tagged(130), TagAgreement::Differs}, {DetectedLength{}, tagged(60), TagAgreement::Undecided},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags.lengthSeconds);
    EXPECT_EQ(compareWithTags(c.detected, c.tags), c.want);
  }
}

TEST(SongLoop, PlayLengthIsIntroAndLoopsWithTheFadeOrTheEnd) {
  DetectedLength loop;
  loop.kind = LengthKind::Loop;
  loop.introSeconds = 5.0;
  loop.loopSeconds = 20.0;
  const SongLength looped = playLength(loop, {.loops = 3, .fadeSeconds = 4.0});
  EXPECT_EQ(looped.lengthSource, LengthSource::Detected);
  EXPECT_DOUBLE_EQ(looped.lengthSeconds, 65.0);
  EXPECT_DOUBLE_EQ(looped.fadeSeconds, 4.0);
  DetectedLength end;
  end.kind = LengthKind::End;
  end.endSeconds = 12.5;
  const SongLength ended = playLength(end);
  EXPECT_DOUBLE_EQ(ended.lengthSeconds, 12.5);
  EXPECT_DOUBLE_EQ(ended.fadeSeconds, 0.0);
  EXPECT_FALSE(playLength(DetectedLength{}).known());
}

}  // namespace
}  // namespace kantelo::player
