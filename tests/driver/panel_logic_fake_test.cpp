// The panel's logic where the exact port traffic is the point: the equaliser's game test, when
// the waits of a sequence wait, and a driver that stops answering in the middle of one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/panel_logic.h"
#include "support/fake_port.h"
#include "test_view.h"

namespace kantelo {
namespace {

using test::TestView;

struct PanelFixture : ::testing::Test {
  FakePort port;
  FakeClock clock{0.0, 0.001};
  TestView view;
  std::string game = "Star Ocean";
  PanelLogic logic{port, clock, view, [this] { return game; }};

  // A driver that answers each command by flipping bit 7 of its port 0 two port calls after the
  // command came: slower than the PC's next read, faster than its next command.
  void ackAfterTwoCalls() {
    port.onCall = [this, pending = 0](const PortCall& c) mutable {
      if (c.fn == PortFn::Write && c.port == 0) {
        pending = 2;
      } else if (pending > 0 && --pending == 0) {
        port.setLevel(0, port.level(0) ^ 0x80);
      }
    };
  }
  // The port calls from the first write of command to port 0 up to the next write of port 1.
  std::string trafficAfterCommand(std::int32_t command) const {
    const auto& calls = port.calls();
    auto it = std::find_if(calls.begin(), calls.end(), [&](const PortCall& c) {
      return c.fn == PortFn::Write && c.port == 0 && (c.value & 0x7F) == command;
    });
    auto end =
        std::find_if(it, calls.end(), [](const PortCall& c) { return c.fn == PortFn::Write && c.port == 1; });
    return describe(std::vector<PortCall>(it, end));
  }
};

TEST_F(PanelFixture, EqualizerWritesItsPortsOnlyForTheDriverGames) {
  struct Case {
    const char* game;
    const char* traffic;
  };
  for (const Case& c : {Case{"Star Ocean", "W1:10\nW2:FF\nW3:B7\nR0=00\nW0:9D\n"},
                        Case{"Tales of Phantasia", "W1:10\nW2:FF\nW3:B7\nR0=00\nW0:9D\n"},
                        Case{"Chrono Trigger", "R0=00\nW0:9D\n"}, Case{"  Star Ocean  ", "R0=00\nW0:9D\n"},
                        Case{"", "R0=00\nW0:9D\n"}}) {
    SCOPED_TRACE(c.game);
    game = c.game;
    logic.setSetting(bandSetting(8), -7);
    port.clearCalls();
    const auto toggle = logic.channel().state().iCmdToggle;
    logic.setSetting(bandSetting(8), -15);
    EXPECT_EQ(describe(port.calls()), c.traffic);
    EXPECT_NE(logic.channel().state().iCmdToggle, toggle) << "command 29 flips in either case";
  }
}

TEST_F(PanelFixture, PlayWaitsAfterCommand6UnlessAFlipIsPending) {
  ackAfterTwoCalls();
  // Nothing pending: the wait after command 6 reads port 0 until the driver answers, the one after
  // the volume command does not read at all.
  logic.clickPlay();
  EXPECT_EQ(trafficAfterCommand(6), "W0:86\nR0=00\nR0=00\nR0=80\n");
  EXPECT_EQ(port.count(PortFn::Write), 16u * 4u);
  EXPECT_EQ(view.status, "");

  // The pan slider's flip is still pending: that wait returns at once, and the volume command
  // that follows reads port 0 until command 6 is acknowledged before it touches the ports.
  logic.setSetting(Setting::Pan, -10);
  port.clearCalls();
  logic.clickPlay();
  EXPECT_EQ(trafficAfterCommand(6), "W0:06\nR0=80\nR0=80\nR0=00\n");
  EXPECT_EQ(port.count(PortFn::Write), 16u * 4u);
  EXPECT_EQ(view.status, "");
}

TEST_F(PanelFixture, ADriverThatStopsAnsweringAbandonsTheSequenceWithAStatus) {
  logic.clickPlay();
  EXPECT_EQ(view.status, "No answer to command 6");
  EXPECT_EQ(port.count(PortFn::Write), 4u) << "nothing after the command that was not answered";

  // A preset that changes nothing sends nothing and, with no flip pending, does not wait.
  port.clearCalls();
  logic.pickPreset("Flat");
  EXPECT_EQ(describe(port.calls()), "R0=00\n");
  EXPECT_EQ(view.status, "");
}

TEST_F(PanelFixture, SettingsAreHeldWithinTheirRanges) {
  logic.setSetting(Setting::Volume, 40);
  EXPECT_EQ(logic.value(Setting::Volume), 0);
  EXPECT_EQ(view.shown[index(Setting::Volume)], 0);
  EXPECT_EQ(view.volumeText, "0");
  logic.setSetting(Setting::Trans, -3);
  EXPECT_EQ(logic.value(Setting::Trans), 0);
  EXPECT_EQ(port.calls().back(), (PortCall{PortFn::Write, 0, 0x80 | 15}));
}

}  // namespace
}  // namespace kantelo
