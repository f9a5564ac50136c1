// The host on the board model of the real-time port library, the way the hardware keeps time: the
// APU at its own clock, never ahead of it, each call costing the host a port board's time. One
// table: every upload mode at 0, 2, 10 and 50 us a call, and with the host held up for 100 ms at a
// sample of points of the load, each load resuming the song exactly as recorded; and the port
// tools' waits at the same costs. The clock is a test's: a wait moves it on at once, so the table
// costs the APU's emulation, not its time. The driver panel on the board is in tests/driver.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "emu/state.h"
#include "player/backends/real_time_apu.h"
#include "port/ipl_transfer.h"
#include "resume_check.h"
#include "spc/boot_stub.h"
#include "spc/spc_info.h"
#include "support/forwarding_port.h"
#include "support/shared_data.h"
#include "tools/port_script.h"
#include "tools/soak_check.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace kantelo {
namespace {

// The table's costs a call, and where the host is held up in the port tools' runs (call numbers).
constexpr double kCosts[] = {0.0, 2e-6, 10e-6};
constexpr std::uint64_t kToolStalls[] = {1, 40, 3000};

// The board behind a host that is held up once, for a tenth of a second, before call number
// stallAt (counted from 0 over all six functions).
class StallingHost final : public testing::ForwardingPort {
 public:
  StallingHost(ApuPortLibrary& board, FakeClock& clock) : ForwardingPort(board), clock_(clock) {}

  std::optional<std::uint64_t> stallAt;
  std::uint64_t calls = 0;

  std::int32_t ReadSPC700(std::int32_t port) override {
    next();
    return ForwardingPort::ReadSPC700(port);
  }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    next();
    ForwardingPort::WriteSPC700(port, value);
  }
  void ResetAPU() override {
    next();
    ForwardingPort::ResetAPU();
  }
  void SetPort0(std::int32_t index) override {
    next();
    ForwardingPort::SetPort0(index);
  }
  std::int32_t Write16bytes(const Block16& bytes) override {
    next();
    return ForwardingPort::Write16bytes(bytes);
  }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    next();
    return ForwardingPort::WriteSPC700_WP0I(port, value);
  }

 private:
  void next() {
    if (stallAt && calls == *stallAt) clock_.advance(0.1);
    ++calls;
  }
  FakeClock& clock_;
};

struct BoardLoad {
  FakeClock clock;
  player::RealTimeApu board{clock};
  StallingHost host{board, clock};
  HeadlessHost view;
  MainState state;
  Loader loader{host, view, view, state, clock};
  std::optional<emu::ApuState> songStart;  // the state at the song's first instruction

  BoardLoad(UploadMode mode, double perCall, int stubAddress) {
    state.uploadMode = mode;
    board.setBoard(player::BoardCosts::perCall(perCall));
    // The song runs on while the load ends: its first instruction is caught as it comes.
    const auto reti = static_cast<std::uint16_t>(stubAddress + kStubReti);
    board.withApu([this, reti](emu::Apu& apu) {
      apu.setInstructionHook([this, reti, retiReached = false](const emu::Apu& a) mutable {
        if (retiReached && !songStart) songStart = emu::captureState(a);
        retiReached = a.regs().pc == reti;
      });
    });
  }
  ~BoardLoad() {
    board.withApu([](emu::Apu& apu) { apu.setInstructionHook(nullptr); });
  }
  std::string report() const { return view.messages.empty() ? "" : view.messages.back().text; }
};

const char* modeName(UploadMode mode) {
  switch (mode) {
    case UploadMode::Boot:
      return "boot";
    case UploadMode::Fast:
      return "fast";
    case UploadMode::Auto:
      return "auto";
  }
  return "?";
}

// The load's own "Time to Upload", in seconds of the test's clock.
double uploadSeconds(const HeadlessHost& view) {
  const std::string prefix = "Time to Upload: ";
  return view.statusText.rfind(prefix, 0) == 0 ? std::stod(view.statusText.substr(prefix.size())) : -1.0;
}

struct Row {
  double perCall;
  std::vector<double> stalls;  // where the host is held up, as fractions of the load's calls
};

// The stalls at 2 us a call, at points that fall in each stage of either upload.
const Row kRows[] = {
    {kCosts[0], {}},
    {kCosts[1], {0.0005, 0.003, 0.02, 0.3, 0.7, 0.97, 0.9995}},
    {kCosts[2], {}},
    {50e-6, {}},  // the slowest host the fast loader's handshake is made for
};

TEST(BoardModel, EveryUploadResumesExactlyAtEveryCostAndAfterAStall) {
  KANTELO_REQUIRE_SHARED("corpus");
  // A hand-over game, so the load's driver wait runs too.
  const auto path = testing::corpusDir() / "libsfx__chrono_trigger_robo.spc";
  const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
  ASSERT_TRUE(info.prepared);
  const testing::RecordedSnapshot file(path);
  const bool clears = testing::optionClears(MainState{}.EchoClearMode, file.dsp[0x6C]);

  std::printf("%-6s %8s %10s %10s %10s\n", "mode", "us/call", "stall at", "upload s", "calls");
  for (const Row& row : kRows) {
    for (const UploadMode mode : {UploadMode::Boot, UploadMode::Fast, UploadMode::Auto}) {
      std::uint64_t cleanCalls = 0;
      std::vector<std::optional<double>> runs = {std::nullopt};
      for (double at : row.stalls) runs.push_back(at);
      for (const auto& stall : runs) {
        SCOPED_TRACE(std::string(modeName(mode)) + " at " + std::to_string(row.perCall * 1e6) + " us a call" +
                     (stall ? ", held up at " + std::to_string(*stall) + " of the calls" : ""));
        BoardLoad load(mode, row.perCall, info.prepared->StubAddress);
        if (stall) load.host.stallAt = static_cast<std::uint64_t>(*stall * static_cast<double>(cleanCalls));
        load.loader.LoadAPU(path.string());
        ASSERT_EQ(load.report(), "");
        if (!stall) cleanCalls = load.host.calls;
        // The APU moves only with calls: it is run on to the song, should the load end before.
        load.board.withApu([](emu::Apu& apu) { apu.run(emu::kSpc700ClockHz / 100); });
        ASSERT_TRUE(load.songStart) << "the stub did not return into the song";
        const auto differences =
            testing::unexplainedDifferences(file, *info.prepared, info.image,
                                            testing::clearableBytes(*info.prepared), clears, *load.songStart);
        EXPECT_TRUE(differences.empty()) << differences.size() << " differences, first: " << differences[0];
        std::printf("%-6s %8.1f %10s %10.3f %10llu\n", modeName(mode), row.perCall * 1e6,
                    stall ? std::to_string(*load.host.stallAt).c_str() : "-", uploadSeconds(load.view),
                    static_cast<unsigned long long>(load.host.calls));
      }
    }
  }
}

class ScriptText final : public ScriptBox {
 public:
  explicit ScriptText(std::string text) : text_(std::move(text)) {}
  std::string text() const override { return text_; }
  void select(int, int) override {}
  bool cancelRequested() override { return false; }

 private:
  std::string text_;
};

// Stops the soak check after its first tenth of a second: the whole check wants two minutes of
// $AA, and what matters is that the board's pace and a stall never show it anything else.
class SoakSample final : public SoakCheckHost {
 public:
  SoakSample(SoakCheck& check, FakeClock& clock) : check_(check), clock_(clock), end_(clock.now() + 0.1) {}
  void setStatusText(const std::string& text) override { status = text; }
  void hideSoakButtons() override {}
  void yield() override {
    if (clock_.now() > end_) check_.stop();
  }
  std::string status;

 private:
  SoakCheck& check_;
  FakeClock& clock_;
  double end_;
};

// The port tools' waits on the board: a script that opens the boot ROM's transfer (its R waits
// for the $AA after a reset and for the echo of $CC), and a sample of the soak check, which must
// see nothing but $AA and so never reset the APU.
TEST(BoardModel, PortScriptWaitsAndTheSoakCheckHoldAtEveryCostAndAfterAStall) {
  for (const double cost : kCosts) {
    std::vector<std::optional<std::uint64_t>> stalls = {std::nullopt};
    for (const auto at : kToolStalls) stalls.push_back(at);
    for (const auto& stall : stalls) {
      SCOPED_TRACE(std::to_string(cost * 1e6) + " us a call" +
                   (stall ? ", held up before call " + std::to_string(*stall) : ""));
      FakeClock clock;
      player::RealTimeApu board{clock};
      board.setBoard(player::BoardCosts::perCall(cost));
      StallingHost host{board, clock};
      host.stallAt = stall;
      host.ResetAPU();
      ScriptText script("R0:AA\r\nW1:01\r\nW2:00\r\nW3:02\r\nW0:CC\r\nR0:CC\r\nSTART");
      EXPECT_EQ(PortScriptRunner(host, clock).run(script), ScriptResult::Completed);

      host.ResetAPU();
      ASSERT_TRUE(awaitPortFor(host, clock, 0, 0xAA, kLoadWaitSeconds));
      SoakCheck check(host, clock);
      SoakSample sample(check, clock);
      std::int32_t passes = 0;
      const std::uint64_t before = host.calls;
      check.run(sample, passes);
      EXPECT_EQ(sample.status, "Parallel port check stopped.");
      // One read a pass; a pass that saw anything else would have reset the APU.
      EXPECT_EQ(static_cast<std::uint64_t>(passes), host.calls - before) << "the check reset the APU";
      EXPECT_GT(passes, 0);
    }
  }
}

}  // namespace
}  // namespace kantelo
