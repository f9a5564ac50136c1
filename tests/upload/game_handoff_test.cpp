/*
 * Checks the exchange with a running game's sound driver before a load, and the per-game step that
 * follows one. The hand-over tests put a name into runningGame by hand, call gameIPLsequence on a
 * fake port and compare the recorded traffic, the returned note and the emptied field. hackgame is
 * judged by the order of the host's log entries and by the clock reading when the panel appears.
 */
#include "upload/game_handoff.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "load_fixture.h"
#include "support/fake_port.h"

namespace kantelo {
namespace {

using testing::LoggingHost;

TEST(GameIPLsequence, SendsTheRunningGamesCommandAndWaitsForTheBootRom) {
  struct Case {
    const char* runningGame;
    const char* traffic;
  };
  const Case cases[] = {
      {"", ""},  // nothing loaded since the start or the last Reset APU
      {"Bahamut Lagoon", "W0:CC\nR0=12\nR0=34\nR0=AA\n"},
      {"Seiken Densetsu 3", "W0:CC\nR0=12\nR0=34\nR0=AA\n"},
      {"Chrono Trigger", "W0:FF\nW1:F0\nR0=12\nR0=34\nR0=AA\n"},
      {"  Chrono Trigger  ", ""},  // a caption is no tag
      {"chrono trigger", ""},
      {"Chrono Trigger ", ""},
  };
  for (const auto& c : cases) {
    FakePort port;
    // The two queued values are read before the level $AA, so the expected traffic shows three
    // reads: the wait must go past $12 and $34 instead of accepting the first answer.
    port.queueReads(0, {0x12, 0x34});
    port.setLevel(0, 0xAA);
    MainState state;
    state.runningGame = c.runningGame;
    FakeClock clock;
    EXPECT_EQ(gameIPLsequence(port, state, clock), "") << "[" << c.runningGame << "]";
    EXPECT_EQ(describe(port.calls()), c.traffic) << "[" << c.runningGame << "]";
    EXPECT_EQ(state.runningGame, "") << "the hand-over is sent once";
  }
}

TEST(GameIPLsequence, ADriverThatNeverAnswersIsReportedAfterTheBoundAndStopsNothing) {
  FakePort port;
  // Port 0 stays at $40 and never turns to $AA, so only the time bound can end the wait.
  port.setLevel(0, 0x40);
  MainState state;
  state.runningGame = "Chrono Trigger";
  FakeClock clock(0.0, 0.01);
  EXPECT_EQ(gameIPLsequence(port, state, clock),
            "The running sound driver of Chrono Trigger did not answer its hand-over within 2 s; the APU was "
            "reset instead.");
  // 2 s in steps of 0.01 s makes 200 reads; the limit leaves two over.
  EXPECT_LE(port.count(PortFn::Read), 202u);
  EXPECT_EQ(state.runningGame, "");
}

TEST(GameIPLsequence, APortLibraryFailureStillEndsTheLoad) {
  FakePort port;
  port.onCall = [](const PortCall& c) {
    // Writes still succeed, so the error arises inside the wait and must leave the function as an
    // exception, not as the returned note.
    if (c.fn == PortFn::Read) throw KanteloError(453, "Can't find DLL entry point ReadSPC700 in APU_DLL");
  };
  MainState state;
  state.runningGame = "Bahamut Lagoon";
  FakeClock clock;
  EXPECT_THROW(gameIPLsequence(port, state, clock), KanteloError);
}

TEST(Hackgame, DriverGamesGetTheProbeAndThePanelAfterAQuarterSecond) {
  struct Case {
    const char* caption;
    bool driverGame;
  };
  const Case cases[] = {
      {"Tales of Phantasia", true}, {"Star Ocean", true}, {"Star Ocean 2", false},
      {"Chrono Trigger", false},    {"", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    LoggingHost host(log);
    host.tags[static_cast<std::size_t>(TagLabel::Game)] = c.caption;
    MainState state;
    state.SavedPorts = {0x00, 0x0A, 0xFF, 0x10};
    FakeClock clock(10.0, 0.01);
    double probedAt = 0;
    host.onPanel = [&] { probedAt = clock.now(); };
    hackgame(host, host, state, clock);
    // The bytes appear as hex without padding, so $0A is logged as A.
    const std::vector<std::string> pokes = {"poke 0 [0]", "poke 1 [A]", "poke 2 [FF]", "poke 3 [10]"};
    std::vector<std::string> want = c.driverGame ? std::vector<std::string>{"checkStateType", "panel shown"}
                                                 : std::vector<std::string>{"panel hidden"};
    // The four pokes follow the panel entry for every caption, driver game or not.
    want.insert(want.end(), pokes.begin(), pokes.end());
    EXPECT_EQ(log, want) << c.caption;
    if (c.driverGame) {
      EXPECT_GT(probedAt, 10.25) << c.caption;
    }
  }
}

}  // namespace
}  // namespace kantelo
