/*
 * Checks MainCommands without a window, an APU or a real file load. The fixture hands it a fake
 * port, clock and hosts plus a load that only takes notes, and the tests then call the commands as
 * the main window would. What comes out is read back from the recorded loads, the port's call
 * list, the messages and status lines the hosts collected, and the MainState that the commands and
 * the load share.
 */
#include "control/main_commands.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/fake_port.h"
#include "tools/fake_hosts.h"

namespace kantelo {
namespace {

using testing::FakeSoakHost;
using testing::FakeWindowHost;

// A load that records its paths and, like the real one on success, remembers the path.
struct Commands : ::testing::Test {
  MainCommands::Load recordingLoad() {
    return {[this](const std::string& path) {
              loads.push_back(path);
              // Noted before the assignment below. Taken after it, the note would always equal
              // path and could not show whether the caller had already stored the path.
              prevAtLoad.push_back(state.strPrevSPCFile);
              state.strPrevSPCFile = path;
            },
            [this] { return loadBusy; }};
  }

  FakePort port;
  FakeClock clock{0.0, 0.001};
  MainState state;
  FakeWindowHost host;
  FakeSoakHost soakHost;
  std::vector<std::string> loads;
  std::vector<std::string> prevAtLoad;
  // The load's second function reads this at call time, so a test can flip it after commands is
  // built.
  bool loadBusy = false;
  // Stays last: members are initialized in declaration order, and this one is given those above.
  MainCommands commands{port, clock, state, host, soakHost, recordingLoad()};
};

TEST_F(Commands, DropsLoadTheFirstFileWhenItEndsInSpc) {
  struct Case {
    std::vector<std::string> drop;
    std::vector<std::string> loaded;
  };
  // Only the first file decides, so a .spc in second place does not rescue a drop. The bare name
  // "spc" has no dot and is refused, as is .sp1, which the dialog's path accepts.
  const Case cases[] = {
      {{"/a/one.spc", "/a/two.spc"}, {"/a/one.spc"}},
      {{"/a/LOUD.SPC"}, {"/a/LOUD.SPC"}},
      {{"/a/notes.txt"}, {}},
      {{"/a/notes.txt", "/a/two.spc"}, {}},
      {{"/a/song.sp1"}, {}},
      {{"spc"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    loads.clear();
    commands.dropFiles(c.drop);
    EXPECT_EQ(loads, c.loaded) << (c.drop.empty() ? "(no file)" : c.drop.front());
  }
}

TEST_F(Commands, LoadPreviousReloadsWhatTheLastLoadRemembered) {
  commands.loadPrevious();  // before any file: the empty path, which the load reports
  commands.dropFiles({"/a/one.spc"});
  commands.loadPrevious();
  EXPECT_EQ(loads, (std::vector<std::string>{"", "/a/one.spc", "/a/one.spc"}));
}

TEST_F(Commands, TheDialogsChoiceIsRememberedBeforeTheLoadAndACancelLoadsNothing) {
  commands.loadChosenFile(std::nullopt);
  EXPECT_TRUE(loads.empty());
  commands.loadChosenFile("/a/picked.sp1");
  EXPECT_EQ(loads, std::vector<std::string>{"/a/picked.sp1"});
  EXPECT_EQ(prevAtLoad, std::vector<std::string>{"/a/picked.sp1"});
}

// Each slider has its own maximum: $80 (128) is cut to 127 with a tooltip on the second slider but
// fits the third, and $FF (255) on the fourth is also shown as 127.
TEST_F(Commands, GetVolShowsTheRegistersAndSaysWhenOneIsAboveTheRange) {
  EXPECT_FALSE(commands.getVol());  // before any load: nothing to get
  state.DSPRegs[0x0C] = 0x7F;
  state.DSPRegs[0x1C] = 0x80;
  state.DSPRegs[0x2C] = 0x80;
  state.DSPRegs[0x3C] = 0xFF;
  const auto got = commands.getVol();
  ASSERT_TRUE(got);
  const auto& r = *got;
  EXPECT_EQ(r[0].value, 127);
  EXPECT_EQ(r[0].toolTip, "");
  EXPECT_EQ(r[1].value, 127);
  EXPECT_EQ(r[1].toolTip, "Register $1C holds $80, above this slider's range: shown as its maximum, 127.");
  EXPECT_EQ(r[2].value, 128);
  EXPECT_EQ(r[2].toolTip, "");
  EXPECT_EQ(r[3].value, 127);
  EXPECT_NE(r[3].toolTip.find("$FF"), std::string::npos);
}

TEST_F(Commands, ResetApuResetsOnce) {
  commands.resetApu();
  EXPECT_EQ(describe(port.calls()), "Reset\n");
}

TEST_F(Commands, PortFailuresAreShownAndTheCommandEnds) {
  // Every port call now throws, so the four commands below must leave exactly four equal messages,
  // and pokeKey still hands back the key it was given.
  port.onCall = [](const PortCall&) { throw KanteloError(48, "Error in loading DLL"); };
  commands.resetApu();
  EXPECT_FALSE(commands.monitorTick([](int, const std::string&) {}));
  EXPECT_EQ(commands.pokeKey(0, "5", 13), 13);
  commands.initialize();
  EXPECT_FALSE(commands.soakRunning());
  const std::string line = "Kantelo win: 48 - Error in loading DLL";
  EXPECT_EQ(host.messages, (std::vector<std::string>{line, line, line, line}));
}

TEST_F(Commands, MonitorTickCountsFour) {
  EXPECT_TRUE(commands.monitorTick([](int, const std::string&) {}));
  EXPECT_EQ(state.TransferCounter, 4);
  EXPECT_EQ(commands.meterTick(), "4 B/s");
  EXPECT_EQ(state.TransferCounter, 0);
}

// Each way of stopping a running soak check, started from inside one of its yields.
TEST_F(Commands, SoakCheckStopsOnSecondInitializeOnALoadAndOnClose) {
  const std::vector<std::pair<const char*, std::function<void()>>> stoppers = {
      {"Initialize", [&] { commands.initialize(); }},
      {"drop", [&] { commands.dropFiles({"/a/one.spc"}); }},
      {"Load Previous", [&] { commands.loadPrevious(); }},
      {"close", [&] { commands.windowClosed(); }},
  };
  port.setLevel(0, 0xAA);
  for (const auto& [name, stop] : stoppers) {
    SCOPED_TRACE(name);
    int passes = 0;
    // initialize() runs the check inside its own call, so stop() re-enters commands from a yield.
    // A check that went on, or a second one begun by the nested initialize(), would yield again
    // and push passes beyond 3.
    soakHost.onYield = [&] {
      EXPECT_TRUE(commands.soakRunning());
      if (++passes == 3) stop();
    };
    commands.initialize();
    EXPECT_EQ(passes, 3);
    EXPECT_FALSE(commands.soakRunning());
    EXPECT_EQ(soakHost.status.back(), "Parallel port check stopped.");
  }
}

TEST_F(Commands, PortToolsRefuseToStartInsideALoad) {
  loadBusy = true;
  struct Box final : ScriptBox {
    std::string text() const override { return "W0:01\r\nSTART"; }
    void select(int, int) override {}
    bool cancelRequested() override { return false; }
  } box;
  commands.scriptChanged(box);
  commands.initialize();
  EXPECT_TRUE(port.calls().empty());
  loadBusy = false;
  // The same box now reaches the port, which shows that the busy load, not the script, kept the
  // call list empty above.
  commands.scriptChanged(box);
  EXPECT_EQ(describe(port.calls()), "W0:01\n");
}

}  // namespace
}  // namespace kantelo
