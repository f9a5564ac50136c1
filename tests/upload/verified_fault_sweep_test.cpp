// One fault at port call N of a verified load on the virtual APU, N over every stage of both uploads
// (a sample of each): a call dropped, one bit of its value flipped, the call failed, the host held
// up, or a read of port 0 that shows the value the host awaits before the APU gave it (an early
// echo). Whatever the fault, the load ends within its bound and either reports a failure or the
// song resumes exactly as recorded: the verified upload leaves no fault unseen. The next load on
// the same APU succeeds and resumes exactly. Each case prints its table of outcomes.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "player/backends/virtual_apu_port.h"
#include "resume_check.h"
#include "spc/spc_info.h"
#include "support/forwarding_port.h"
#include "support/shared_data.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"
#include "upload/verifier_program.h"

namespace kantelo {
namespace {

enum class Fault { Drop, Flip, Fail, Stall, EarlyEcho, kCount };
constexpr std::array<const char*, static_cast<std::size_t>(Fault::kCount)> kFaultNames = {
    "drop", "flip", "fail", "stall", "early echo"};

// The stages of a verified load, as the clean load's calls show them.
enum Stage {
  kOpen,
  kDspLoader,
  kFastLoader,
  kFastBlocks,
  kLowRam,
  kBulk,
  kTop,
  kVerifier,
  kHandOver,
  kStages
};
constexpr std::array<const char*, kStages> kStageNames = {"boot ROM open", "DSP loader", "fast loader",
                                                          "fast blocks",   "low RAM",    "bulk",
                                                          "top",           "verifier",   "hand-over"};

// One call of a clean load: its stage, and whether it reads port 0 (the one call an early echo
// changes).
struct Step {
  Stage stage;
  bool port0Read;
};

// A load that takes far more calls than any bounded wait allows is a hang; the port ends it.
struct Runaway : std::runtime_error {
  Runaway() : std::runtime_error("runaway load") {}
};

// The virtual APU behind a link that does one thing wrong at call number `at` (0-based, counting
// all six functions from the load's first call); a clean load labels each call with its stage.
class SweepPort final : public testing::ForwardingPort {
 public:
  SweepPort(player::VirtualApuPort& apu, FakeClock& clock) : ForwardingPort(apu), apu_(apu), clock_(clock) {}

  // A verified load polls the verifier some 500,000 times; a hang runs on far beyond.
  static constexpr std::uint64_t kCallLimit = 6'000'000;

  std::int32_t ReadSPC700(std::int32_t port) override {
    const bool hit = next();
    if (hit && kind_ == Fault::Drop) return last_[port & 3];
    if (hit && kind_ == Fault::Fail) return 0xFF;
    if (hit && kind_ == Fault::EarlyEcho && port == 0) return written0_;
    std::int32_t v = ForwardingPort::ReadSPC700(port);
    last_[port & 3] = v;
    if (hit && kind_ == Fault::Flip) v ^= 1 << bit_;
    label(stage_, port == 0);
    // The opening's echo ends it; the stub's ready mark starts the hand-over.
    if (port == 0 && v == 0xCC && stage_ == kOpen) stage_ = kDspLoader;
    if (port == 0 && v == 0x53 && stage_ == kVerifier) stage_ = kHandOver;
    return v;
  }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    const bool hit = next();
    if (hit && (kind_ == Fault::Drop || kind_ == Fault::Fail)) return;
    if (hit && kind_ == Fault::Flip) value ^= 1 << bit_;
    if (port == 0) written0_ = value;
    // The low RAM's opening, or the fast loader's: the second $CC.
    if (port == 0 && value == 0xCC && stage_ == kDspLoader) stage_ = fast_ ? kFastLoader : kLowRam;
    // The host's answers to the fast loader: the first block, then the end.
    if (port == 0 && stage_ == kFastLoader && value == 1 && apu_.apu().regs().pc < 0x00F0)
      stage_ = kFastBlocks;
    if (port == 0 && stage_ == kFastBlocks && value == 3) stage_ = kLowRam;
    // The verifier's block, after the upload's last.
    if (port == 3 && value == verifierAt_ >> 8 && (stage_ == kTop || (fast_ && stage_ == kLowRam)))
      stage_ = kVerifier;
    label(stage_);
    ForwardingPort::WriteSPC700(port, value);
  }
  void ResetAPU() override {
    const bool hit = next();
    if (hit && (kind_ == Fault::Drop || kind_ == Fault::Fail)) return;
    label(stage_);
    ForwardingPort::ResetAPU();
  }
  void SetPort0(std::int32_t index) override {
    const bool hit = next();
    if (hit && (kind_ == Fault::Drop || kind_ == Fault::Fail)) return;
    if (hit && kind_ == Fault::Flip) index ^= 1 << bit_;
    stage_ = kBulk;
    label(stage_);
    ForwardingPort::SetPort0(index);
  }
  std::int32_t Write16bytes(const Block16& bytes) override {
    const bool hit = next();
    if (hit && kind_ == Fault::Drop) return 0;  // claimed sent
    if (hit && kind_ == Fault::Fail) return 1;
    Block16 b = bytes;
    if (hit && kind_ == Fault::Flip)
      b[static_cast<std::size_t>(*at_ * 7 % 16)] ^= static_cast<std::uint8_t>(1 << bit_);
    label(stage_);
    return ForwardingPort::Write16bytes(b);
  }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    const bool hit = next();
    if (hit && kind_ == Fault::Drop) return 0;  // claimed sent
    if (hit && kind_ == Fault::Fail) return 1;
    if (hit && kind_ == Fault::Flip) value ^= 1 << bit_;
    stage_ = kTop;
    label(stage_);
    return ForwardingPort::WriteSPC700_WP0I(port, value);
  }

  // The next load: the fault at call `at` of it, or none, with the clean one's stages recorded.
  void arm(std::optional<std::uint64_t> at, Fault kind, bool fast, int verifierAt, int stubAddress,
           std::vector<Step>* stages = nullptr) {
    at_ = at, kind_ = kind, fast_ = fast, verifierAt_ = verifierAt, stubAddress_ = stubAddress;
    stages_ = stages, calls_ = 0, stage_ = kOpen;
    songStart.reset();
    bit_ = at ? static_cast<int>(*at % 8) : 0;
  }

  std::optional<emu::ApuState> songStart;  // the state at the song's first instruction, if a stall saw it

 private:
  bool next() {
    if (++calls_ > kCallLimit) throw Runaway();
    const bool hit = at_ && calls_ - 1 == *at_;
    if (hit && kind_ == Fault::Stall) {
      // The host held up for a tenth of a second while the APU ran on.
      stall(emu::kSpc700ClockHz / 10);
      clock_.advance(0.1);
    }
    return hit;
  }
  void stall(std::uint64_t cycles) {
    if (auto start = testing::stallCatchingSongStart(apu_.apu(), stubAddress_, cycles)) songStart = start;
  }
  void label(Stage s, bool port0Read = false) {
    if (stages_) stages_->push_back({s, port0Read});
  }

  player::VirtualApuPort& apu_;
  FakeClock& clock_;
  std::optional<std::uint64_t> at_;
  Fault kind_ = Fault::Drop;
  bool fast_ = false;
  int verifierAt_ = 0, stubAddress_ = 0, bit_ = 0;
  std::uint64_t calls_ = 0;
  Stage stage_ = kOpen;
  std::vector<Step>* stages_ = nullptr;
  std::array<std::int32_t, 4> last_{};
  std::int32_t written0_ = 0;
};

// The song of the sweep, with what its resume is checked against.
struct Song {
  std::filesystem::path path;
  SpcInfo info;
  testing::RecordedSnapshot file;
  bool clears;
  std::optional<int> verifierAt;

  explicit Song(const std::filesystem::path& p)
      : path(p),
        info(InspectSPCFile(p, kNoVolumeOverrides)),
        file(p),
        clears(testing::optionClears(MainState{}.EchoClearMode, file.dsp[0x6C])),
        verifierAt(info.prepared ? verifierRunOf(info.image, *info.prepared) : std::nullopt) {}

  std::vector<std::string> differences(emu::Apu& apu, const std::optional<emu::ApuState>& songStart) const {
    if (!songStart && !testing::runToSong(apu, info.prepared->StubAddress))
      return {"the stub did not return into the song"};
    return testing::unexplainedDifferences(file, *info.prepared, info.image,
                                           testing::clearableBytes(*info.prepared), clears,
                                           songStart ? *songStart : emu::captureState(apu), verifierAt);
  }
};

struct Rig {
  player::VirtualApuPort apu;
  FakeClock clock{0.0, 1e-5};
  SweepPort link{apu, clock};
  HeadlessHost host;
  MainState state;
  Loader loader{link, host, host, state, clock};

  explicit Rig(bool fast) {
    state.uploadMode = fast ? UploadMode::Fast : UploadMode::Boot;
    state.verifyUpload = true;
  }
  // The report of the load, or empty on success; "hang" for a runaway load.
  std::string load(const Song& song) {
    host.messages.clear();
    try {
      loader.LoadAPU(song.path.string());
    } catch (const Runaway&) {
      return "hang";
    }
    return host.messages.empty() ? "" : host.messages.back().text;
  }
};

// A load may use at most this much of the clock: the verifier's polls (some 5 s of the fake clock
// per run), a few runs and waits of 2 s, and the stall.
constexpr double kLoadBound = 40.0;

struct Tally {
  int runs = 0, failures = 0, exact = 0, hangs = 0, falseSuccesses = 0, lockOuts = 0;
};

void printTable(const std::string& title, const std::array<std::array<Tally, kStages>, 5>& table) {
  std::printf("\n%s\n%-10s %-13s %5s %8s %6s %5s %6s %8s\n", title.c_str(), "fault", "stage", "runs",
              "failures", "exact", "hangs", "false", "lock-out");
  Tally all;
  for (std::size_t f = 0; f < table.size(); ++f)
    for (int s = 0; s < kStages; ++s) {
      const Tally& t = table[f][static_cast<std::size_t>(s)];
      if (t.runs == 0) continue;
      std::printf("%-10s %-13s %5d %8d %6d %5d %6d %8d\n", kFaultNames[f], kStageNames[s], t.runs, t.failures,
                  t.exact, t.hangs, t.falseSuccesses, t.lockOuts);
      all.runs += t.runs, all.failures += t.failures, all.exact += t.exact, all.hangs += t.hangs;
      all.falseSuccesses += t.falseSuccesses, all.lockOuts += t.lockOuts;
    }
  std::printf("%-10s %-13s %5d %8d %6d %5d %6d %8d\n", "all", "", all.runs, all.failures, all.exact,
              all.hangs, all.falseSuccesses, all.lockOuts);
  std::fflush(stdout);
}

struct SweepCase {
  bool fast;
  Stage stage;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << (c.fast ? "fast upload, " : "boot ROM upload, ") << kStageNames[c.stage];
}

// Calls sampled per stage and fault, spread over it, besides the stage's first and last 3. A verified
// load on the virtual APU costs some 30 ms; a sanitizer's build, some three times slower, samples
// fewer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kSamples = 2;
#else
constexpr std::size_t kSamples = 6;
#endif

void sweep(const Song& song, const SweepCase& c) {
  ASSERT_TRUE(song.info.prepared) << song.info.error->description();
  const int stubAddress = song.info.prepared->StubAddress;
  const int verifierAt = song.verifierAt.value_or(stubAddress);
  std::vector<Step> steps;
  {
    Rig rig(c.fast);
    rig.link.arm(std::nullopt, Fault::Drop, c.fast, verifierAt, stubAddress, &steps);
    ASSERT_EQ(rig.load(song), "");
    ASSERT_TRUE(song.differences(rig.apu.apu(), std::nullopt).empty())
        << "the clean load does not resume exactly";
  }
  std::array<std::array<Tally, kStages>, 5> table{};
  for (std::size_t f = 0; f < table.size(); ++f) {
    const auto kind = static_cast<Fault>(f);
    // The calls of the stage that the fault changes: an early echo changes only a read of port 0.
    std::vector<std::size_t> calls;
    for (std::size_t n = 0; n < steps.size(); ++n)
      if (steps[n].stage == c.stage && (kind != Fault::EarlyEcho || steps[n].port0Read)) calls.push_back(n);
    // (The bulk's 16-byte calls read no port.)
    if (calls.empty() && kind == Fault::EarlyEcho) continue;
    ASSERT_FALSE(calls.empty()) << kStageNames[c.stage] << " has no calls";
    // One call in each of kSamples equal spans, at a place in its span that moves from span to span:
    // a fixed step could fall on the same call of every byte's handshake.
    std::vector<std::size_t> picked;
    const std::size_t span = std::max<std::size_t>(1, calls.size() / kSamples);
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (i < 3 || i + 3 >= calls.size() || i % span == (i / span * 7919) % span) picked.push_back(calls[i]);
    Tally& t = table[f][c.stage];
    for (const std::size_t n : picked) {
      SCOPED_TRACE(std::string(kFaultNames[f]) + " at call " + std::to_string(n));
      ++t.runs;
      Rig rig(c.fast);
      rig.link.arm(n, kind, c.fast, verifierAt, stubAddress);
      const std::string report = rig.load(song);
      if (report == "hang" || rig.clock.now() > kLoadBound) {
        ++t.hangs;
        ADD_FAILURE() << "the load did not end within its bound (" << rig.clock.now() << " s of the clock)";
      } else if (!report.empty()) {
        ++t.failures;
        // The next load on the same APU, without a fault, is not locked out.
        rig.link.arm(std::nullopt, kind, c.fast, verifierAt, stubAddress);
        const double before = rig.clock.now();
        const std::string again = rig.load(song);
        if (!again.empty() || !song.differences(rig.apu.apu(), std::nullopt).empty() ||
            rig.clock.now() - before > kLoadBound) {
          ++t.lockOuts;
          ADD_FAILURE() << "the next load: " << (again.empty() ? "does not resume exactly" : again);
        }
      } else if (const auto diffs = song.differences(rig.apu.apu(), rig.link.songStart); diffs.empty()) {
        ++t.exact;
      } else {
        ++t.falseSuccesses;
        ADD_FAILURE() << "reported success, but " << diffs.size() << " differences, first " << diffs[0];
      }
    }
  }
  printTable(song.path.filename().string() + (c.fast ? ", fast upload" : ", boot ROM upload") +
                 ", verified, " + kStageNames[c.stage] + ": one fault at call N, some " +
                 std::to_string(kSamples) + " calls of the stage and its first and last 3, of the load's " +
                 std::to_string(steps.size()),
             table);
}

constexpr SweepCase kCases[] = {
    {false, kOpen},      {false, kDspLoader}, {false, kLowRam},  {false, kBulk},     {false, kTop},
    {false, kVerifier},  {false, kHandOver},  {true, kOpen},     {true, kDspLoader}, {true, kFastLoader},
    {true, kFastBlocks}, {true, kLowRam},     {true, kVerifier}, {true, kHandOver},
};

#ifdef _WIN32
#define KANTELO_SKIP_SWEEP_ON_WINDOWS() GTEST_SKIP() << "the sweep runs in the native builds"
#else
#define KANTELO_SKIP_SWEEP_ON_WINDOWS() (void)0
#endif

class VerifiedFaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(VerifiedFaultSweep, NoFaultEndsInAFalseSuccess) {
  KANTELO_SKIP_SWEEP_ON_WINDOWS();
  KANTELO_REQUIRE_SHARED("corpus");
  // A hand-over game: a load after a failed one must not try to hand over to its driver.
  sweep(Song(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Uploads, VerifiedFaultSweep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           std::string name = info.param.fast ? "Fast_" : "BootRom_";
                           for (const char* c = kStageNames[info.param.stage]; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace kantelo
