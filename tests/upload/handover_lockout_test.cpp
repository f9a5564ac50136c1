// The hand-over to the boot ROM before a load is sent only to a driver that can be running: a
// failed load of a hand-over game locks out no later load, a driver that does not answer stops no
// load, and Reset APU leaves nothing to hand over.
#include <gtest/gtest.h>

#include "control/main_commands.h"
#include "load_fixture.h"
#include "port/counting_port.h"
#include "resume_check.h"
#include "support/fake_port.h"
#include "support/forwarding_port.h"
#include "support/shared_data.h"
#include "tools/fake_hosts.h"

namespace kantelo {
namespace {

using testing::ScriptedApu;

std::filesystem::path chronoTrigger() {
  return kantelo::testing::corpusDir() / "libsfx__chrono_trigger_robo.spc";
}
std::filesystem::path twinkle() {
  return kantelo::testing::corpusDir() / "peterlemon__twinkle.spc";
}

// The first call is enough to tell the cases apart: Chrono Trigger's hand-over opens with $FF on
// port 0, while a load without a hand-over opens with Reset.
bool startsWithHandover(const std::vector<PortCall>& calls) {
  return !calls.empty() && calls[0].fn == PortFn::Write && calls[0].port == 0 && calls[0].value == 0xFF;
}

// Each fault strikes after the reset, when the tags already name the game. A loader that chose its
// hand-over from the tag, and not from a completed load, would send one on the second attempt and
// fail here.
TEST(HandoverLockout, AFailedChronoTriggerLoadSendsNoHandoverBeforeTheNext) {
  KANTELO_REQUIRE_SHARED("corpus");
  struct Case {
    const char* fault;
    std::function<void(FakePort&, ScriptedApu&)> arrange;
  };
  const Case cases[] = {
      {"the stub never shows $53", [](FakePort&, ScriptedApu& apu) { apu.stubAnswers = false; }},
      {"a low RAM echo missing", [](FakePort&, ScriptedApu& apu) { apu.silentFromWrite = 200; }},
      {"Write16bytes fails at block 1000",
       [](FakePort& port, ScriptedApu&) {
         // Calls count from 0, so 1000 blocks pass before this one fails.
         port.write16Result = [](std::size_t call, const Block16&) { return call == 1000 ? 1 : 0; };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    FakePort port;
    ScriptedApu apu(port);
    HeadlessHost host;
    MainState state;
    FakeClock clock(0.0, 0.001);
    Loader loader(port, host, host, state, clock);
    c.arrange(port, apu);
    loader.LoadAPU(chronoTrigger().string());
    ASSERT_EQ(host.messages.size(), 1u);
    ASSERT_EQ(host.gameTag(), "Chrono Trigger") << "the failed load has set the tags";

    // The fault is removed and the record emptied, so that calls()[0] below is the second load's
    // first call.
    apu.heal();
    port.clearCalls();
    const double before = clock.now();
    loader.LoadAPU(chronoTrigger().string());
    EXPECT_EQ(host.messages.size(), 1u) << host.messages.back().text;
    ASSERT_FALSE(port.calls().empty());
    EXPECT_EQ(port.calls()[0].fn, PortFn::Reset) << "no hand-over to a driver that never started";
    // An unanswered hand-over would take 2 s, so staying under 1 s rules one out.
    EXPECT_LT(clock.now() - before, 1.0) << "no hand-over wait";
  }
}

TEST(HandoverLockout, ADriverThatDoesNotAnswerIsNamedAndTheLoadGoesOn) {
  KANTELO_REQUIRE_SHARED("corpus");
  FakePort port;
  ScriptedApu apu(port);  // after the start, port 0 keeps the stub's $53: no driver answers
  HeadlessHost host;
  MainState state;
  FakeClock clock(0.0, 0.001);
  Loader loader(port, host, host, state, clock);
  loader.LoadAPU(chronoTrigger().string());
  // The streamed text is evaluated only when the assertion fails, so messages[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  EXPECT_EQ(state.runningGame, "Chrono Trigger");

  port.clearCalls();
  loader.LoadAPU(chronoTrigger().string());
  EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
  EXPECT_TRUE(startsWithHandover(port.calls()));
  EXPECT_EQ(port.count(PortFn::Reset), 1u);
  // rfind with position 0 can match only at the start, which makes this a prefix test; the seconds
  // after it are left open.
  EXPECT_EQ(host.statusText.rfind("Time to Upload: ", 0), 0u) << host.statusText;
  const std::string note =
      ". The running sound driver of Chrono Trigger did not answer its hand-over within 2 s; the APU was "
      "reset "
      "instead.";
  // Without this check a shorter status text would make the subtraction below wrap around and
  // substr throw.
  ASSERT_GE(host.statusText.size(), note.size());
  EXPECT_EQ(host.statusText.substr(host.statusText.size() - note.size()), note);
  EXPECT_EQ(state.strPrevSPCFile, chronoTrigger().string());
}

// A port library in front of the virtual APU whose fast path fails at one block.
class FailingBulkPort final : public testing::ForwardingPort {
 public:
  using ForwardingPort::ForwardingPort;
  // The failing block is not passed on, so the APU behind never receives it. The count runs on
  // across loads and is not reset; it is raised before the comparison, which is why failAt = 0
  // matches no block.
  std::int32_t Write16bytes(const Block16& b) override {
    if (++blocks_ == failAt) return 1;
    return ForwardingPort::Write16bytes(b);
  }

  std::size_t failAt = 0;  // 1 = the first block; 0 = never

 private:
  std::size_t blocks_ = 0;
};

// The virtual APU with the program's own load and commands.
struct VirtualDesk {
  // Members are built in this order, and each port wraps the one before it: a call passes through
  // the counting port, then the fault port, then the virtual APU. Keep a wrapped member above its
  // wrapper.
  player::VirtualApuPort apu;
  FailingBulkPort faults{apu};
  CountingPort port{faults};
  std::vector<PortFn> calls;
  HeadlessHost host;
  testing::FakeSoakHost soakHost;
  MainState state;
  FakeClock clock{0.0, 1e-5};
  MainCommands commands{port, clock,    state,
                        host, soakHost, MainCommands::loader(port, host, host, state, clock)};

  VirtualDesk() {
    // Only the function is recorded, not its arguments. The callback holds this object's address,
    // so a copied or moved desk would still write to the old one.
    port.onCall = [this](PortFn f, std::int32_t, std::int32_t) { calls.push_back(f); };
  }
  void load(const std::filesystem::path& path) {
    // Emptied before each load, so calls[0] is the first port call of the latest one.
    calls.clear();
    commands.dropFiles({path.string()});
  }
};

TEST(HandoverLockout, OnTheVirtualApuAFailedLoadIsFollowedByOneThatResumes) {
  KANTELO_REQUIRE_SHARED("corpus");
  VirtualDesk desk;
  // failAt counts from 1 and the report from 0: the 2000th block is block 1999, at $0100 + 1999 *
  // 16 = $7DF0.
  desk.faults.failAt = 2000;
  desk.load(chronoTrigger());
  ASSERT_EQ(desk.host.messages.size(), 1u);
  EXPECT_EQ(
      desk.host.messages[0].text,
      "-2000000 - Error Loading SPC: the port library's Write16bytes failed (1) on bulk block 1999 at $7DF0");

  desk.faults.failAt = 0;
  desk.load(twinkle());
  ASSERT_EQ(desk.host.messages.size(), 1u) << desk.host.messages.back().text;
  ASSERT_FALSE(desk.calls.empty());
  EXPECT_EQ(desk.calls[0], PortFn::Reset);
  kantelo::testing::expectResumedAsRecorded(desk.apu.apu(), twinkle(), desk.state.EchoClearMode);
}

TEST(HandoverLockout, ResetApuBetweenLoadsLeavesNoDriverToHandOver) {
  KANTELO_REQUIRE_SHARED("corpus");
  VirtualDesk desk;
  desk.load(chronoTrigger());
  ASSERT_TRUE(desk.host.messages.empty()) << desk.host.messages[0].text;
  // A quarter of the clock rate is a quarter second of emulated time, in which the loaded game's
  // driver runs before it is reset.
  desk.apu.apu().run(emu::kSpc700ClockHz / 4);
  desk.commands.resetApu();

  desk.load(twinkle());
  ASSERT_TRUE(desk.host.messages.empty()) << desk.host.messages[0].text;
  ASSERT_FALSE(desk.calls.empty());
  EXPECT_EQ(desk.calls[0], PortFn::Reset) << "the hand-over went to a driver that Reset APU had stopped";
  // A driver that stayed silent would have left its note in the status text, so this also catches
  // a hand-over that was tried and timed out.
  EXPECT_EQ(desk.host.statusText.find("hand-over"), std::string::npos) << desk.host.statusText;
  kantelo::testing::expectResumedAsRecorded(desk.apu.apu(), twinkle(), desk.state.EchoClearMode);
}

}  // namespace
}  // namespace kantelo
