// The upload path's rendering against the direct one, from the song's first instruction on: a real
// upload through the boot ROM into the virtual APU (the loader on the in-process port), then the
// song's output for 10 s, for every corpus file and both echo-clearing choices (Auto is one of
// them for every file).
//
// Two comparisons split what differs into what the upload restores and what it cannot:
//
// 1. The restored state: the APU's state at the song's first instruction after the upload (CPU,
//    RAM, S-DSP registers, I/O), put into a fresh APU the way the direct path puts a file's, with
//    the S-DSP's inner state cleared and the clocks started as the direct path starts them. It
//    renders as the file does, but for the files in kRestoredDiffers, each for the reason given
//    there.
//
// 2. The upload's own rendering against that: the same state, but with the inner state the load
//    leaves, which no upload can set and no snapshot records. The timers' first stages run on
//    from wherever the load left them (at the song's first instruction the cycle count stood at
//    48 modulo 128 after the load when this was written, at 127 on the direct path), and the
//    stub's CONTROL write restarts their second stages; the S-DSP has run through the whole
//    load, so the phase of its 32-clock schedule against the CPU (14 clocks into a sample when
//    this was written, 0 on the direct path), the parity of its every-other-sample key-on poll,
//    its rate counter (which picks the samples envelope steps fall on), its noise generator and
//    its echo pointer and history are all the load's, not the cleared ones the direct path
//    starts with. A key-on or a timer tick on another sample shifts a voice by a sample or more,
//    so every song that sounds in its first 10 s differs from early on (measured: from frame 0
//    to frame 32,795; printed for each file). A song that stays silent must stay silent.
//
// 3. The part of 2 that is the clocks alone: the restored state again, with the timers' first
//    stages, the S-DSP's schedule phase and its key-on poll parity where the load left them (the
//    parity cannot be seen from outside: both are tried, and the closer kept). The songs in
//    kClocksOnly then render as the upload does; the others part where the rest of the S-DSP's
//    inner state or the timers' second stages come in, as late as frame 102,746 and never
//    earlier than in 2 (printed for each file).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "emu/state.h"
#include "player/recording.h"
#include "support/shared_data.h"
#include "upload/resume_check.h"

namespace kantelo::player {
namespace {

using emu::Apu;
using emu::kCyclesPerSample;

constexpr std::size_t kFrames = 320000;  // 10 s

// The (file, mode) pairs whose restored state renders otherwise than the file, and why. Measured
// first differing frames in brackets.
const std::map<std::pair<std::string, EchoClear>, std::string> kRestoredDiffers = {
    // An echo region in the direct page is sent with the page and not cleared: the song's echo
    // plays the four bytes the file holds at $0000-$0003 where the direct path plays zeros.
    {{"pyid666__elix_smashit_pal_zsnes.spc", EchoClear::Yes},
     "leaves the echo region $0000-$0003 uncleared [3,700]"},
    // The boot stub stays where the upload put it, in a run of zeros the song later reads.
    {{"libsfx__super_bombliss.spc", EchoClear::Yes}, "the boot stub's 77 bytes at $41BC [224,594]"},
    {{"libsfx__super_bombliss.spc", EchoClear::No}, "the boot stub's 77 bytes at $41BC [224,594]"},
    // The stub's reads clear the timer counters; this song's first read of timer 0 expects the 6
    // counts its file holds.
    {{"chipplayer__kdl3_mission_completed_xid6.spc", EchoClear::Yes},
     "timer 0's counter, 6 in the file [275]"},
    {{"chipplayer__kdl3_mission_completed_xid6.spc", EchoClear::No},
     "timer 0's counter, 6 in the file [275]"},
};

// The (file, mode) pairs whose upload rendering the clocks alone explain: the restored state with
// the load's clocks renders as the upload does.
const std::set<std::pair<std::string, EchoClear>> kClocksOnly = {
    {"snestracker__derp_pc1000.spc", EchoClear::Yes}, {"snestracker__derp_pc1000.spc", EchoClear::No},
    {"snestracker__derp_pc2000.spc", EchoClear::Yes}, {"snestracker__derp_pc2000.spc", EchoClear::No},
    {"snesapu__elix_nu_ferris.spc", EchoClear::Yes},  {"snesapu__elix_nu_ferris.spc", EchoClear::No},
};

std::vector<std::int16_t> record(Apu& apu) {
  std::vector<std::int16_t> out(kFrames * 2);
  apu.setOutput(out.data(), kFrames);
  // The S-DSP may trail the CPU by part of a sample when the recording starts.
  while (apu.outputFrames() < kFrames) apu.run((kFrames - apu.outputFrames()) * kCyclesPerSample);
  apu.setOutput(nullptr, 0);
  return out;
}

// The clocks as the direct path starts them (putFileState).
void startClocksAsDirect(Apu& apu) {
  const std::uint64_t now = apu.cycles();
  apu.restartClocksAt(now + (127 - now % 128 + 128) % 128);
}

// The clocks where the load left them at cycle count at, with the S-DSP phase clocks into a
// sample: the schedule restarted phase clocks (and a sample more for the other key-on poll parity)
// before the song's first instruction, so that the cycle count there is at's modulo 128.
void startClocksAsUploaded(Apu& apu, std::uint64_t at, int phase, bool otherParity) {
  const std::uint64_t lead = static_cast<std::uint64_t>(phase) + (otherParity ? kCyclesPerSample : 0);
  const std::uint64_t now = apu.cycles();
  apu.restartClocksAt(now + ((at - lead) % 128 + 128 - now % 128) % 128);
  for (std::uint64_t i = 0; i < lead; ++i) apu.cpuIdle();
}

struct Difference {
  bool any = false;
  std::size_t first = 0;  // frame
  double snrDb = 0;       // of the first rendering against the difference
};

Difference compare(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  Difference d;
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double x = a[i], e = x - b[i];
    signal += x * x;
    noise += e * e;
    if (e != 0 && !d.any) d = {true, i / 2, 0};
  }
  d.snrDb = noise > 0 ? 10 * std::log10(signal / noise) : INFINITY;
  return d;
}

bool silent(const std::vector<std::int16_t>& pcm) {
  for (std::int16_t s : pcm)
    if (s != 0) return false;
  return true;
}

class UploadRender : public ::testing::TestWithParam<std::string> {};

TEST(UploadRenderCorpus, IsThere) {
  KANTELO_REQUIRE_SHARED("corpus/MANIFEST.tsv");
  EXPECT_GE(kantelo::testing::corpusFiles().size(), 39u);
}

TEST_P(UploadRender, FromTheSongsFirstInstructionAsDirectButTheInnerState) {
  KANTELO_REQUIRE_SHARED("corpus/MANIFEST.tsv");
  const std::filesystem::path file = kantelo::testing::corpusDir() / GetParam();
  const SpcInfo info = InspectSPCFile(file, kNoVolumeOverrides);
  if (!info.prepared) return;  // refused by the load as by the preparation (the resume tests)
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  for (const EchoClear mode : {EchoClear::Yes, EchoClear::No}) {
    const std::string modeName = mode == EchoClear::Yes ? "yes" : "no";
    SCOPED_TRACE("echo clear " + modeName);
    kantelo::testing::VirtualLoad load(mode);
    load.loader.LoadAPU(file.string());
    ASSERT_EQ(load.report(), "");
    Apu& uploaded = load.port.apu();
    ASSERT_TRUE(kantelo::testing::runToSong(uploaded, info.prepared->StubAddress));
    const emu::ApuState captured = emu::captureState(uploaded);
    const std::uint64_t at = uploaded.cycles();
    uploaded.syncDsp();
    const int phase = uploaded.dsp().clockInSample();
    Apu restored;
    emu::loadState(restored, captured);
    startClocksAsDirect(restored);
    Apu direct;
    putFileState(direct, bytes, mode);

    const std::vector<std::int16_t> fromUpload = record(uploaded);
    const std::vector<std::int16_t> fromRestored = record(restored);
    const std::vector<std::int16_t> fromFile = record(direct);

    const Difference state = compare(fromFile, fromRestored);
    const auto known = kRestoredDiffers.find({GetParam(), mode});
    if (known == kRestoredDiffers.end()) {
      EXPECT_FALSE(state.any) << "the restored state renders otherwise from frame " << state.first;
    } else {
      EXPECT_TRUE(state.any) << "now renders as the file: take it off kRestoredDiffers";
      std::cout << GetParam() << ", echo clear " << modeName << ": restored state differs from frame "
                << state.first << " (" << known->second << ")\n";
    }

    const Difference inner = compare(fromFile, fromUpload);
    if (silent(fromRestored)) {
      EXPECT_FALSE(compare(fromRestored, fromUpload).any) << "a silent song sounds after the upload";
      continue;
    }
    if (inner.any) {
      std::cout << GetParam() << ", echo clear " << modeName << ": upload differs from direct from frame "
                << inner.first << ", SNR " << std::fixed << std::setprecision(1) << inner.snrDb << " dB\n";
    }

    Difference clocks;
    for (const bool otherParity : {false, true}) {
      Apu clocked;
      emu::loadState(clocked, captured);
      startClocksAsUploaded(clocked, at, phase, otherParity);
      const Difference d = compare(fromUpload, record(clocked));
      if (!otherParity || !d.any || (clocks.any && d.first > clocks.first)) clocks = d;
    }
    if (kClocksOnly.contains({GetParam(), mode})) {
      EXPECT_FALSE(clocks.any)
          << "with the load's clocks the restored state renders otherwise than the upload from frame "
          << clocks.first;
    } else if (clocks.any) {
      std::cout << GetParam() << ", echo clear " << modeName
                << ": with the load's clocks the restored state parts from the upload at frame "
                << clocks.first << "\n";
    }
  }
}

std::vector<std::string> corpusNames() {
  std::vector<std::string> names;
  for (const auto& f : kantelo::testing::corpusFiles()) names.push_back(f.filename().string());
  return names;
}

std::string paramName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.find('.'));
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, UploadRender, ::testing::ValuesIn(corpusNames()), paramName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UploadRender);

}  // namespace
}  // namespace kantelo::player
