// One fault at port call N of a whole load on the virtual APU, N over every stage of the load of a
// small song and of a real file (every call of the short stages, a sample of the long ones): a call
// dropped, one bit of its value flipped, the call failed, the host held up before it, or the host
// slow from it on (the calls from N delayed, 64 of them, as on a board whose calls cost 10 us). Whatever
// the fault, the load ends within its bound, it reports a failure or the song resumes exactly as
// recorded, and the next load on the same APU succeeds and resumes exactly. Each case prints its
// table of outcomes.
//
// What the boot ROM's handshake cannot see is shown in columns of their own and not failed:
// - a data byte lost or changed on its way (the byte is stored and its index echoed all the same):
//   the song must resume with exactly that byte different and everything else exact;
// - a read that shows the awaited echo before the ROM gave it ("echo faked"): see below.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "load_fixture.h"
#include "player/backends/virtual_apu_port.h"
#include "resume_check.h"
#include "spc/spc_info.h"
#include "support/forwarding_port.h"
#include "support/shared_data.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace kantelo {
namespace {

using testing::RecordedSnapshot;

enum class Fault { Drop, Corrupt, Fail, Stall, Slow };
constexpr std::array kFaults = {Fault::Drop, Fault::Corrupt, Fault::Fail, Fault::Stall, Fault::Slow};
const char* faultName(Fault f) {
  switch (f) {
    case Fault::Drop:
      return "drop";
    case Fault::Corrupt:
      return "corrupt";
    case Fault::Fail:
      return "fail";
    case Fault::Stall:
      return "stall";
    case Fault::Slow:
      return "slow";
  }
  return "?";
}

enum Stage { kOpen, kDspLoader, kLowRam, kBulk, kTop, kJump, kStageCount };
constexpr std::array<const char*, kStageCount> kStageNames = {
    "boot ROM open", "DSP loader", "low RAM", "bulk", "top", "jump/hand-over"};

// One call as a clean load makes it: for reads the value read, for writes the value written.
struct Call {
  PortFn fn;
  std::int32_t port = 0;
  std::int32_t value = 0;
};

// A load that takes far more calls than any bounded wait allows is a hang; the port ends it.
struct Runaway : std::runtime_error {
  Runaway() : std::runtime_error("runaway load") {}
};

// The virtual APU behind a link that does one thing wrong at call number `at` (0-based, counting
// all six functions from the load's first call).
class FaultPort final : public testing::ForwardingPort {
 public:
  FaultPort(player::VirtualApuPort& apu, FakeClock& clock) : ForwardingPort(apu), apu_(apu), clock_(clock) {}

  // A hang: a load takes at most a few timed waits of 2 s at 1e-5 s a read.
  static constexpr std::uint64_t kCallLimit = 3'000'000;
  // What a slow host's call costs beyond the port's own: 10 us.
  static constexpr std::uint64_t kSlowCallCycles = 10;
  static constexpr std::uint64_t kSlowCalls = 64;

  std::int32_t ReadSPC700(std::int32_t port) override {
    const bool hit = next();
    if (hit && kind_ == Fault::Drop) return last_[port & 3];
    if (hit && kind_ == Fault::Fail) return *(hitRead = 0xFF);
    std::int32_t v = ForwardingPort::ReadSPC700(port);
    last_[port & 3] = v;
    if (hit && kind_ == Fault::Corrupt) hitRead = v ^= 1 << bit_;
    record({PortFn::Read, port, v});
    return v;
  }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    const bool hit = next();
    if (hit && (kind_ == Fault::Drop || kind_ == Fault::Fail)) return;
    if (hit && kind_ == Fault::Corrupt) value ^= 1 << bit_;
    record({PortFn::Write, port, value});
    ForwardingPort::WriteSPC700(port, value);
  }
  void ResetAPU() override {
    const bool hit = next();
    if (hit && (kind_ == Fault::Drop || kind_ == Fault::Fail)) return;
    record({PortFn::Reset});
    ForwardingPort::ResetAPU();
  }
  void SetPort0(std::int32_t index) override {
    const bool hit = next();
    if (hit && (kind_ == Fault::Drop || kind_ == Fault::Fail)) return;
    if (hit && kind_ == Fault::Corrupt) index ^= 1 << bit_;
    record({PortFn::SetPort0, 0, index});
    ForwardingPort::SetPort0(index);
  }
  std::int32_t Write16bytes(const Block16& bytes) override {
    const bool hit = next();
    if (hit && kind_ == Fault::Drop) return 0;  // claimed sent
    if (hit && kind_ == Fault::Fail) return 1;
    Block16 b = bytes;
    if (hit && kind_ == Fault::Corrupt) b[corruptByte()] ^= static_cast<std::uint8_t>(1 << bit_);
    record({PortFn::Write16});
    return ForwardingPort::Write16bytes(b);
  }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    const bool hit = next();
    if (hit && kind_ == Fault::Drop) return 0;  // claimed sent
    if (hit && kind_ == Fault::Fail) return 1;
    if (hit && kind_ == Fault::Corrupt) value ^= 1 << bit_;
    record({PortFn::WriteWP0I, port, value});
    return ForwardingPort::WriteSPC700_WP0I(port, value);
  }

  // The next load: the fault at call `at` of it, or none; the clean one may be recorded.
  void arm(std::optional<std::uint64_t> at, Fault kind, std::vector<Call>* trace = nullptr) {
    at_ = at, kind_ = kind, trace_ = trace, calls_ = 0;
    songStart.reset();
    hitRead.reset();
    bit_ = at ? static_cast<int>(*at % 8) : 0;
  }
  // Which byte of a block a corruption flips, varied with N.
  std::size_t corruptByte() const { return at_ ? (*at_ * 7) % 16 : 0; }
  int bit() const { return bit_; }
  std::uint64_t calls() const { return calls_; }

  int stubAddress = 0;                     // where the song's stub lies
  std::optional<std::int32_t> hitRead;     // what a faulty read returned
  std::optional<emu::ApuState> songStart;  // the state at the song's first instruction, if a stall saw it

 private:
  bool next() {
    if (++calls_ > kCallLimit) throw Runaway();
    const bool hit = at_ && calls_ - 1 == *at_;
    if (kind_ == Fault::Slow && at_ && calls_ - 1 >= *at_ && calls_ - 1 < *at_ + kSlowCalls) {
      // Each call delayed by 10 us while the APU runs on.
      stall(kSlowCallCycles);
      clock_.advance(static_cast<double>(kSlowCallCycles) / emu::kSpc700ClockHz);
    }
    if (hit && kind_ == Fault::Stall) {
      // The host held up for a tenth of a second while the APU ran on.
      stall(emu::kSpc700ClockHz / 10);
      clock_.advance(0.1);
    }
    return hit;
  }
  void stall(std::uint64_t cycles) {
    if (auto start = testing::stallCatchingSongStart(apu_.apu(), stubAddress, cycles)) songStart = start;
  }
  void record(const Call& c) {
    if (trace_) trace_->push_back(c);
  }

  player::VirtualApuPort& apu_;
  FakeClock& clock_;
  std::optional<std::uint64_t> at_;
  Fault kind_ = Fault::Drop;
  int bit_ = 0;
  std::uint64_t calls_ = 0;
  std::vector<Call>* trace_ = nullptr;
  std::array<std::int32_t, 4> last_{};
};

// Where each call of a clean load belongs, and where the data byte it carries goes.
struct LoadMap {
  std::vector<Call> calls;
  std::vector<Stage> stage;
  // For a call that carries one data byte of the image: "RAM $XXXX" or "DSP $XX", the name the
  // resume check gives a difference there; a 16-byte call's is by byte, filled in per run.
  std::vector<std::string> destination;
  std::vector<int> block;  // Write16: the block's number; else -1
  // For a read that is not the last of a wait: the value the wait ends on.
  std::vector<std::optional<std::int32_t>> awaited;

  explicit LoadMap(std::vector<Call> clean) : calls(std::move(clean)) {
    const std::size_t n = calls.size();
    stage.assign(n, kJump);
    destination.assign(n, "");
    block.assign(n, -1);
    awaited.assign(n, std::nullopt);
    for (std::size_t i = n; i-- > 1;) {
      const Call& c = calls[i - 1];
      const Call& d = calls[i];
      if (c.fn == PortFn::Read && d.fn == PortFn::Read && c.port == d.port)
        awaited[i - 1] = awaited[i] ? awaited[i] : d.value;
    }
    auto isOpening = [&](std::size_t i) {
      return calls[i].fn == PortFn::Write && calls[i].port == 0 && calls[i].value == 0xCC;
    };
    std::vector<std::size_t> openings;
    for (std::size_t i = 0; i < n && openings.size() < 2; ++i)
      if (isOpening(i)) openings.push_back(i);
    std::size_t firstBulk = n, lastBulk = 0, firstTop = n, lastTop = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (calls[i].fn == PortFn::SetPort0 && firstBulk == n) firstBulk = i;
      if (calls[i].fn == PortFn::Write16) lastBulk = i;
      if (calls[i].fn == PortFn::WriteWP0I) firstTop = std::min(firstTop, i), lastTop = i;
    }
    EXPECT_EQ(openings.size(), 2u);
    EXPECT_LT(firstBulk, firstTop);
    if (openings.size() < 2 || firstBulk >= firstTop) return;
    // The first opening ends with the read of its echo; the second starts with the read of $AA
    // before the three writes that set the block's address.
    std::size_t openEnd = openings[0] + 1;
    while (openEnd < n && !(calls[openEnd].fn == PortFn::Read && calls[openEnd].value == 0xCC)) ++openEnd;
    const std::size_t lowStart = openings[1] - 4;
    for (std::size_t i = 0; i < n; ++i) {
      stage[i] = i <= openEnd    ? kOpen
                 : i < lowStart  ? kDspLoader
                 : i < firstBulk ? kLowRam
                 : i <= lastBulk ? kBulk
                 : i <= lastTop  ? kTop
                                 : kJump;
    }
    // A byte on port 1 followed at once by its index on port 0 is a byte of the boot ROM's
    // transfer: in the DSP loader the loader's 16 bytes (which the low RAM later replaces) and then
    // the 128 register values; in the low RAM the bytes from $0002.
    int loaderPairs = 0, blocks = 0, topBytes = 0;
    char name[16];
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const Call& c = calls[i];
      if (c.fn == PortFn::Write16) block[i] = blocks++;
      if (c.fn == PortFn::WriteWP0I) {
        std::snprintf(name, sizeof name, "RAM $%04X", 0xFFC0 + topBytes++);
        destination[i] = name;
      }
      const Call& d = calls[i + 1];
      if (!(c.fn == PortFn::Write && c.port == 1 && d.fn == PortFn::Write && d.port == 0)) continue;
      if (stage[i] == kDspLoader && loaderPairs++ >= 16) {
        std::snprintf(name, sizeof name, "DSP $%02X", d.value & 0x7F);
        destination[i] = name;
      } else if (stage[i] == kLowRam) {
        std::snprintf(name, sizeof name, "RAM $%04X", 0x0002 + d.value);
        destination[i] = name;
      }
    }
  }
};

// A song loaded in the sweep, with what its resume is checked against.
struct Song {
  std::filesystem::path path;
  SpcInfo info;
  RecordedSnapshot file;
  bool clears;

  explicit Song(const std::filesystem::path& p)
      : path(p),
        info(InspectSPCFile(p, kNoVolumeOverrides)),
        file(p),
        clears(testing::optionClears(MainState{}.EchoClearMode, file.dsp[0x6C])) {}

  // The differences at the song's first instruction: the state given, or the APU run on to it.
  std::vector<std::string> differences(emu::Apu& apu,
                                       const std::optional<emu::ApuState>& songStart = {}) const {
    if (!songStart && !testing::runToSong(apu, info.prepared->StubAddress))
      return {"the stub did not return into the song"};
    return testing::unexplainedDifferences(file, *info.prepared, info.image,
                                           testing::clearableBytes(*info.prepared), clears,
                                           songStart ? *songStart : emu::captureState(apu));
  }
};

// The load rig: one APU, one loader, kept for the load after the faulty one.
struct Rig {
  player::VirtualApuPort apu;
  FakeClock clock{0.0, 1e-5};
  FaultPort link{apu, clock};
  HeadlessHost host;
  MainState state;
  Loader loader{link, host, host, state, clock};

  // Loads the song; the report, or empty on success. A runaway load reports "hang".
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

// Whether the call writes one of the two address bytes of a kick.
bool addressWrite(const Call& c) {
  return c.fn == PortFn::Write && (c.port == 2 || c.port == 3);
}

// Whether dest ("RAM $XXXX") lies in the boot stub of song.
bool inStub(const std::string& dest, const Song& song) {
  if (dest.rfind("RAM $", 0) != 0) return false;
  const int address = std::stoi(dest.substr(5), nullptr, 16);
  const int stub = song.info.prepared->StubAddress;
  return address >= stub && address < stub + kStubLength;
}

// A load may use at most this much of the clock: a few waits of 2 s and the stall.
constexpr double kLoadBound = 10.0;

struct Tally {
  int runs = 0, failures = 0, exact = 0, hangs = 0, falseSuccesses = 0, undetectable = 0, fakedEcho = 0,
      lockOuts = 0;
};

void printRow(const char* fault, const char* stage, const Tally& t) {
  std::printf("%-8s %-15s %6d %8d %6d %5d %6d %12d %11d %8d\n", fault, stage, t.runs, t.failures, t.exact,
              t.hangs, t.falseSuccesses, t.undetectable, t.fakedEcho, t.lockOuts);
}

void printTable(const std::string& title, const std::map<std::pair<Fault, int>, Tally>& table) {
  std::printf("\n%s\n%-8s %-15s %6s %8s %6s %5s %6s %12s %11s %8s\n", title.c_str(), "fault", "stage", "runs",
              "failures", "exact", "hangs", "false", "undetectable", "echo faked", "lock-out");
  Tally all;
  for (const auto& [key, t] : table) {
    printRow(faultName(key.first), kStageNames[key.second], t);
    all.runs += t.runs, all.failures += t.failures, all.exact += t.exact, all.hangs += t.hangs;
    all.falseSuccesses += t.falseSuccesses, all.undetectable += t.undetectable, all.fakedEcho += t.fakedEcho;
    all.lockOuts += t.lockOuts;
  }
  printRow("all", "", all);
  std::fflush(stdout);
}

// Sweeps the faults over one stage of the load of song: its first and last three calls and every
// step-th call between.
void sweep(const Song& song, Stage only, int step) {
  ASSERT_TRUE(song.info.prepared) << song.info.error->description();
  std::vector<Call> clean;
  {
    Rig rig;
    rig.link.arm(std::nullopt, Fault::Drop, &clean);
    ASSERT_EQ(rig.load(song), "");
    ASSERT_TRUE(song.differences(rig.apu.apu()).empty()) << "the clean load does not resume exactly";
  }
  const LoadMap map(std::move(clean));
  std::map<std::pair<Fault, int>, Tally> table;
  std::vector<std::size_t> inStage;
  for (std::size_t n = 0; n < map.calls.size(); ++n)
    if (map.stage[n] == only) inStage.push_back(n);
  ASSERT_FALSE(inStage.empty());
  std::vector<std::size_t> picked;
  for (std::size_t i = 0; i < inStage.size(); ++i)
    if (i < 3 || i + 3 >= inStage.size() || i % static_cast<std::size_t>(step) == 0)
      picked.push_back(inStage[i]);

  for (const std::size_t n : picked) {
    const Stage stage = only;
    for (const Fault kind : kFaults) {
      SCOPED_TRACE(std::string(faultName(kind)) + " at call " + std::to_string(n) + " (" +
                   kStageNames[stage] + ")");
      Tally& t = table[{kind, stage}];
      ++t.runs;
      Rig rig;
      rig.link.stubAddress = song.info.prepared->StubAddress;
      rig.link.arm(n, kind);
      const std::string report = rig.load(song);
      const double took = rig.clock.now();
      if (report == "hang" || took > kLoadBound) {
        ++t.hangs;
        ADD_FAILURE() << "the load did not end within its bound (" << took << " s of the clock)";
        continue;
      }
      if (!report.empty()) {
        ++t.failures;
      } else {
        const auto diffs = song.differences(rig.apu.apu(), rig.link.songStart);
        // The data byte this fault changed on its way, if it carries one.
        std::string dest = map.destination[n];
        if (map.block[n] >= 0) {
          char name[16];
          std::snprintf(name, sizeof name, "RAM $%04X",
                        0x0100 + 16 * map.block[n] + static_cast<int>(rig.link.corruptByte()));
          dest = name;
        }
        const bool changesData = kind == Fault::Corrupt || ((kind == Fault::Drop || kind == Fault::Fail) &&
                                                            map.calls[n].fn == PortFn::Write);
        if (diffs.empty()) {
          ++t.exact;
        } else if (changesData && !dest.empty() && diffs.size() == 1 && diffs[0].rfind(dest + ":", 0) == 0) {
          ++t.undetectable;
        } else if (kind == Fault::Corrupt && (addressWrite(map.calls[n]) || inStub(dest, song))) {
          // Nor does the protocol echo an address (a block's or the jump's, on ports 2 and 3): the
          // bytes land elsewhere, or the jump enters the stub past its first instructions. And a
          // changed byte of the stub changes what the stub restores, not only that byte.
          ++t.undetectable;
        } else if (rig.link.hitRead && rig.link.hitRead == map.awaited[n]) {
          // A read that showed the awaited echo before the boot ROM gave it: the host sends the
          // next byte while the ROM still takes this one, and the ROM, seeing an index it did not
          // expect, takes it for the end of the block. It echoes every later index all the same,
          // so nothing the host reads tells; only a second read of each echo would.
          ++t.fakedEcho;
        } else {
          ++t.falseSuccesses;
          std::string shown;
          for (std::size_t i = 0; i < diffs.size() && i < 8; ++i) shown += "\n  " + diffs[i];
          ADD_FAILURE() << "reported success, but " << diffs.size()
                        << " differences (call: " << kPortFnNames[static_cast<std::size_t>(map.calls[n].fn)]
                        << " port " << map.calls[n].port << " value " << map.calls[n].value << "):" << shown;
        }
      }
      // The next load on the same APU, in the same process, without a fault.
      rig.link.arm(std::nullopt, kind);
      const double before = rig.clock.now();
      const std::string again = rig.load(song);
      const auto diffs = again.empty() ? song.differences(rig.apu.apu()) : std::vector<std::string>{};
      if (!again.empty() || !diffs.empty() || rig.clock.now() - before > kLoadBound) {
        ++t.lockOuts;
        ADD_FAILURE() << "the next load: " << (again.empty() ? "does not resume exactly" : again)
                      << (diffs.empty() ? "" : "\n  " + diffs[0]);
      }
    }
  }
  printTable(song.path.filename().string() + ", " + kStageNames[only] + ": one fault at call N, " +
                 std::to_string(picked.size()) + " of the stage's " + std::to_string(inStage.size()) +
                 " calls (one in " + std::to_string(step) + ", and the first and last 3) of the load's " +
                 std::to_string(map.calls.size()),
             table);
}

// A small song whose every byte is worth sending: a pattern over RAM and the DSP registers (no two
// neighbours equal, so a byte lost shows), a free run for the stub, the echo buffer off.
testing::SpcFields patternSong() {
  testing::SpcFields f;
  f.PCL = 0x00, f.PCH = 0x05, f.A = 0x12, f.X = 0x34, f.Y = 0x56, f.PSW = 0x02, f.SP = 0xEF;
  for (int a = 0; a < 0x10000; ++a) f.RAM[a] = static_cast<std::uint8_t>((a * 7 + (a >> 8)) ^ 0x5A);
  for (int a = 0x4000; a < 0x4100; ++a) f.RAM[a] = 0xFF;  // room for the stub
  f.RAM[0xF1] = 0x01;                                     // CONTROL: timer 0 on, the boot ROM off
  f.RAM[0xF2] = 0x0C;
  f.RAM[0xF4] = 0x11, f.RAM[0xF5] = 0x22, f.RAM[0xF6] = 0x33, f.RAM[0xF7] = 0x44;
  for (int r = 0; r < 128; ++r) f.DSP[r] = static_cast<std::uint8_t>((r * 29 + 3) & 0x7F);
  f.DSP[0x4C] = 0x00;  // KON: no voice started
  f.DSP[0x5C] = 0x00;  // KOF
  f.DSP[0x6C] = 0x20;  // FLG: echo writes off
  f.DSP[0x6D] = 0x80;  // echo buffer at $8000
  f.DSP[0x7D] = 0x01;
  return f;
}

struct SweepCase {
  Stage stage;
  int smallSongStep;  // of the calls of that stage in the small song's load
  int realFileStep;
};

// A load on the virtual APU costs some 60 ms, and each run makes one or two: the steps keep a case
// to a few seconds, with the short stages swept densely and the long ones sampled. A sanitizer's
// build, some three times slower, samples a third as many.
constexpr SweepCase kCases[] = {
    {kOpen, 3, 5},      {kDspLoader, 181, 613}, {kLowRam, 421, 1409},
    {kBulk, 397, 1019}, {kTop, 5, 13},          {kJump, 5, 13},
};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kStepFactor = 3;
#else
constexpr int kStepFactor = 1;
#endif

// The same code runs on every system: a Windows build, whose tests run one program at a time
// under Wine, leaves the sweep to the native builds.
#ifdef _WIN32
#define KANTELO_SKIP_SWEEP_ON_WINDOWS() GTEST_SKIP() << "the sweep runs in the native builds"
#else
#define KANTELO_SKIP_SWEEP_ON_WINDOWS() (void)0
#endif

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << kStageNames[c.stage];
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, SmallSong) {
  KANTELO_SKIP_SWEEP_ON_WINDOWS();
  testing::TempDir dir;
  const auto path = dir / "pattern.spc";
  patternSong().write(path);
  sweep(Song(path), GetParam().stage, kStepFactor * GetParam().smallSongStep);
}

TEST_P(FaultSweep, RealFile) {
  KANTELO_SKIP_SWEEP_ON_WINDOWS();
  KANTELO_REQUIRE_SHARED("corpus");
  // A hand-over game: a load after a failed one must not try to hand over to its driver.
  sweep(Song(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc"), GetParam().stage,
        kStepFactor * GetParam().realFileStep);
}

INSTANTIATE_TEST_SUITE_P(Stages, FaultSweep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           std::string name = kStageNames[info.param.stage];
                           std::string out;
                           for (char c : name)
                             if (std::isalnum(static_cast<unsigned char>(c))) out += c;
                           return out;
                         });

}  // namespace
}  // namespace kantelo
