// The driver channel against the scripted fake port: exact port traffic of the command write, the
// probe, the acknowledge wait and the status poll.

#include "driver/driver_channel.h"

#include <gtest/gtest.h>

#include "support/fake_port.h"
#include "test_view.h"

namespace kantelo {
namespace {

using test::TestView;

// Reads of a port take the queued values first, then the level. The clock has to advance while the
// channel waits, or no bound would ever be reached. channel is declared last because it is built
// from the other three.
struct ChannelFixture : ::testing::Test {
  FakePort port;
  FakeClock clock{0.0, 0.001};
  TestView view;
  DriverChannel channel{port, clock, view};

  // A driver that acknowledges each command at once by flipping bit 7 of its port 0.
  void ackEveryCommand() {
    // Runs on every port call but answers writes to port 0 alone, since parameters by themselves
    // are no command. Flipping the level makes the answer a change whichever value was there.
    port.onCall = [this](const PortCall& c) {
      if (c.fn == PortFn::Write && c.port == 0) port.setLevel(0, port.level(0) ^ 0x80);
    };
  }
  // Starts the poll through the probe, then forgets its traffic.
  void startPoll() {
    // The probe also sets the state type: with port 0 left at $00 it gives type 1, after
    // ackEveryCommand type 0. A test that needs a certain type must set it after this call.
    channel.checkStateType();
    port.clearCalls();
  }
};

// What port 0 shows before command 13, and the byte to be written: 13 plain, or 141, which is 13
// with bit 7 set.
struct PolarityCase {
  std::uint8_t stateType;
  std::int32_t port0;
  std::int32_t written;
};

TEST_F(ChannelFixture, SendCommandChoosesTheToggleFromThePolarity) {
  // Type 0 sends the opposite of port 0's bit 7, type 1 the same bit: at $80, type 0 writes 13 and
  // type 1 writes 141. The $7F and $FF rows show that the lower bits do not count.
  for (const PolarityCase& c :
       {PolarityCase{0, 0x80, 13}, PolarityCase{0, 0x00, 141}, PolarityCase{1, 0x80, 141},
        PolarityCase{1, 0x00, 13}, PolarityCase{1, 0x7F, 13}, PolarityCase{0, 0xFF, 13}}) {
    SCOPED_TRACE(testing::Message() << "state type " << int(c.stateType) << ", port 0 " << c.port0);
    // A fresh channel each time: nothing sent before, so nothing to wait for.
    DriverChannel channel{port, clock, view};
    port.clearCalls();
    channel.state().bStateType = c.stateType;
    port.setLevel(0, c.port0);
    channel.sendCommand(13);
    ASSERT_EQ(port.calls().size(), 2u);
    EXPECT_EQ(port.calls()[0], (PortCall{PortFn::Read, 0, c.port0}));
    EXPECT_EQ(port.calls()[1], (PortCall{PortFn::Write, 0, c.written}));
    EXPECT_EQ(channel.state().bLastCommand, 13);
    // Sending leaves this toggle alone; flipToggle is what arms WaitforStatechange.
    EXPECT_EQ(channel.state().iCmdToggle, 0);
  }
}

// The probe compares whole bytes: an answer equal to the byte before gives type 1, a different one
// type 0. $7F then $7E is type 0 although bit 7 stayed the same.
struct ProbeCase {
  std::int32_t before;
  std::int32_t after;
  std::int32_t command;
  std::uint8_t stateType;
};

TEST_F(ChannelFixture, ProbeSendsStatusCommandAndReadsTheAnswerAfterAQuarterSecond) {
  for (const ProbeCase& c : {ProbeCase{0x80, 0x80, 26, 1}, ProbeCase{0xFF, 0x7F, 26, 0},
                             ProbeCase{0x00, 0x00, 154, 1}, ProbeCase{0x7F, 0x7E, 154, 0}}) {
    SCOPED_TRACE(testing::Message() << "port 0 " << c.before << " then " << c.after);
    // These hide the fixture's members, so no queued read or channel state passes from one case to
    // the next.
    FakePort port;
    FakeClock clock{10.0, 0.001};
    TestView view;
    DriverChannel channel{port, clock, view};
    channel.state().bLastCommand = 6;
    port.queueReads(0, {c.before});
    port.setLevel(0, c.after);
    double sentAt = 0;
    // Only the write to port 0 is timed: it comes last of the four and starts the quarter second.
    port.onCall = [&](const PortCall& call) {
      if (call.fn == PortFn::Write && call.port == 0) sentAt = clock.now();
    };

    channel.checkStateType();

    EXPECT_EQ(describe(port.calls()), describe(std::vector<PortCall>{{PortFn::Read, 0, c.before},
                                                                     {PortFn::Write, 1, 0},
                                                                     {PortFn::Write, 2, 0},
                                                                     {PortFn::Write, 3, 0},
                                                                     {PortFn::Write, 0, c.command},
                                                                     {PortFn::Read, 0, c.after}}));
    EXPECT_GT(clock.now() - sentAt, kProbeSeconds);
    EXPECT_LT(clock.now() - sentAt, kProbeSeconds + 0.01);
    EXPECT_EQ(channel.state().bLastPort0, c.before);
    EXPECT_EQ(channel.state().bStateType, c.stateType);
    EXPECT_EQ(channel.state().bLastCommand, 6) << "the probe is not a sent command";
    EXPECT_TRUE(channel.pollRunning());
    EXPECT_TRUE(view.pollRunning);
  }
}

TEST_F(ChannelFixture, ACommandWaitsForThePreviousOnesAcknowledgeBeforeItsPorts) {
  // The driver answers the first command three reads later.
  port.setLevel(0, 0x00);
  channel.sendCommand(13);
  port.clearCalls();
  port.queueReads(0, {0x00, 0x00});
  port.setLevel(0, 0x80);
  channel.writeParameters(1, 2, 3);
  channel.sendCommand(14);
  // writeParameters does the waiting, so the parameters of a command still pending are not
  // overwritten. sendCommand then reads port 0 once more, to choose the toggle.
  EXPECT_EQ(describe(port.calls()), "R0=00\nR0=00\nR0=80\nW1:01\nW2:02\nW3:03\nR0=80\nW0:0E\n")
      << "the second command goes out with the new toggle";
  EXPECT_TRUE(channel.previousUnanswered());

  // An acknowledge already seen by an earlier read costs no read at all.
  port.setLevel(0, 0x00);
  EXPECT_EQ(channel.readPort0(), 0x00);
  port.clearCalls();
  // The read above saw bit 7 fall from $80 to $00, which answers command 14, so only the read for
  // the toggle remains.
  channel.sendCommand(15);
  EXPECT_EQ(describe(port.calls()), "R0=00\nW0:8F\n");
}

TEST_F(ChannelFixture, ASilentDriverCostsOneBoundThenCommandsGoOutUnwaited) {
  port.setLevel(0, 0x00);
  channel.sendCommand(13);
  const double before = clock.now();
  channel.sendCommand(14);
  const double waited = clock.now() - before;
  EXPECT_GT(waited, kAckBoundSeconds);
  EXPECT_LT(waited, kAckBoundSeconds + 0.01);
  EXPECT_EQ(view.status, "No answer to command 13");
  EXPECT_EQ(port.calls().back(), (PortCall{PortFn::Write, 0, 0x8E})) << "sent all the same";

  port.clearCalls();
  channel.sendCommand(15);
  // Command 14 went unanswered too, but once a bound has run out no further wait is spent until an
  // answer is seen.
  EXPECT_EQ(describe(port.calls()), "R0=00\nW0:8F\n");

  // Once it answers again, the next command waits again; a probe forgets what was outstanding.
  port.setLevel(0, 0x80);
  channel.sendCommand(16);
  port.clearCalls();
  port.queueReads(0, {0x80});
  port.setLevel(0, 0x00);
  channel.sendCommand(17);
  // The first two reads wait for the answer to command 16, from $80 to $00. The third chooses the
  // toggle: 17 with bit 7 set is $91.
  EXPECT_EQ(describe(port.calls()), "R0=80\nR0=00\nR0=00\nW0:91\n");
  channel.checkStateType();
  EXPECT_FALSE(channel.previousUnanswered());
}

TEST_F(ChannelFixture, TheBootRomEndsTheWaitForThePreviousCommandAndStopsThePoll) {
  startPoll();
  port.setLevel(0, 0x80);
  channel.sendCommand(13);
  port.clearCalls();
  port.setLevel(0, 0xAA);
  port.setLevel(1, 0xBB);
  channel.sendCommand(14);
  // $AA has the same bit 7 as $80, so it is no acknowledge; $BB on port 1 makes it the boot ROM's
  // signature. The command still goes out, and no missing answer is reported.
  EXPECT_EQ(describe(port.calls()), "R0=AA\nR1=BB\nR0=AA\nW0:8E\n");
  EXPECT_FALSE(channel.pollRunning());
  EXPECT_EQ(view.status, "");
}

TEST_F(ChannelFixture, WaitWithNothingOutstandingTouchesNoPort) {
  std::uint8_t portstate = 0x42;
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0x42);

  // Two flips cancel out: the wait after them returns at once as well.
  channel.flipToggle();
  channel.flipToggle();
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0x42);
  EXPECT_TRUE(port.calls().empty());
}

TEST_F(ChannelFixture, WaitReturnsWhenBit7ChangesAndLeavesTheValueSeen) {
  channel.flipToggle();
  std::uint8_t portstate = 0x9A;
  port.queueReads(0, {0x9A, 0x9A, 0x1A});
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0x1A);
  EXPECT_EQ(port.count(PortFn::Read), 3u);

  // The next one waits for the opposite edge.
  channel.flipToggle();
  // $00 differs from the $1A left in portstate, but not in bit 7, so it does not end the wait.
  port.queueReads(0, {0x00, 0x80});
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0x80);
  EXPECT_EQ(channel.state().iAckToggle, channel.state().iCmdToggle);
}

TEST_F(ChannelFixture, BootRomSignatureStopsThePoll) {
  startPoll();
  channel.flipToggle();
  std::uint8_t portstate = 0x80;
  port.queueReads(0, {0xAA});
  port.queueReads(1, {0xBB});
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0xAA);
  EXPECT_FALSE(channel.pollRunning());
  EXPECT_FALSE(view.pollRunning);
}

TEST_F(ChannelFixture, AaWithoutBbGoesOnWaiting) {
  startPoll();
  channel.flipToggle();
  std::uint8_t portstate = 0x80;
  // $05 ends the wait because its bit 7 is clear, the awaited change from $80.
  port.queueReads(0, {0xAA, 0x05});
  port.queueReads(1, {0x12});
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0x05);
  EXPECT_EQ(describe(port.calls()), "R0=AA\nR1=12\nR0=05\n");
  EXPECT_TRUE(channel.pollRunning());
}

TEST_F(ChannelFixture, AaEndsAWaitForBit7SetAndKeepsThePoll) {
  startPoll();
  channel.flipToggle();
  std::uint8_t portstate = 0x1A;
  port.setLevel(0, 0xAA);
  port.setLevel(1, 0xBB);
  // From $1A the awaited edge is bit 7 set, which $AA has. The acknowledge is tested before the
  // signature, so port 1 is not read.
  channel.WaitforStatechange(portstate);
  EXPECT_EQ(portstate, 0xAA);
  EXPECT_EQ(describe(port.calls()), "R0=AA\n");
  EXPECT_TRUE(channel.pollRunning());
}

TEST_F(ChannelFixture, AnAcknowledgeThatNeverComesEndsWithinTheBound) {
  // The second pass also shows that a failed wait leaves nothing outstanding: otherwise its flip
  // would cancel the first one and the wait would return at once.
  for (std::uint8_t start : {0x00, 0x80}) {
    channel.flipToggle();
    std::uint8_t portstate = start;
    port.setLevel(0, start);
    const double before = clock.now();
    try {
      channel.WaitforStatechange(portstate);
      ADD_FAILURE() << "the wait returned without an acknowledge";
    } catch (const KanteloError& e) {
      EXPECT_EQ(e.number(), kErrDriverNoAnswer);
    }
    const double waited = clock.now() - before;
    EXPECT_GT(waited, kAckBoundSeconds);
    EXPECT_LT(waited, kAckBoundSeconds + 0.01);
  }
}

TEST_F(ChannelFixture, TickSendsTheStatusCommandOnceThenOnlyReadsTheAnswer) {
  ackEveryCommand();
  startPoll();
  // A last command other than 26 is what makes the tick send the status command.
  channel.state().bLastCommand = 14;
  port.setLevel(0, 0x00);
  channel.state().bStateType = 0;
  port.setLevel(1, 7);
  port.setLevel(2, 3);
  port.setLevel(3, 12);

  channel.pollTick();
  // $9A is 26 with bit 7 set, as type 0 demands at $00, and R0=80 is the answer. The indicator
  // counts from zero, so tact 3 shows as 2.
  EXPECT_EQ(describe(port.calls()), "W1:03\nW2:04\nW3:05\nR0=00\nR0=00\nW0:9A\nR0=80\nR1=07\nR2=03\nR3=0C\n");
  EXPECT_EQ(channel.state().bLastCommand, 26);
  EXPECT_EQ(view.pattern, "Pattern #: 7");
  EXPECT_EQ(view.tact, 2);
  EXPECT_EQ(view.loop, "Loop Count: 12");

  port.clearCalls();
  channel.pollTick();
  EXPECT_EQ(describe(port.calls()), "R1=07\nR2=03\nR3=0C\n");
}

TEST_F(ChannelFixture, TactOutsideOneToElevenLeavesTheIndicators) {
  // The probe leaves this value alone, so each tick finds the status command already sent and only
  // reads.
  channel.state().bLastCommand = kStatusCommand;
  startPoll();
  // The order of the rows matters: 0 and 12 must leave the 10 that 11 set, and 255 the 4 that 5
  // set.
  for (auto [value, shown] : {std::pair{1, 0}, {11, 10}, {0, 10}, {12, 10}, {5, 4}, {255, 4}}) {
    port.setLevel(2, value);
    channel.pollTick();
    EXPECT_EQ(view.tact, shown) << "port 2 = " << value;
  }
}

TEST_F(ChannelFixture, TickWhileThePanelIsHiddenTouchesNoPort) {
  startPoll();
  view.visible = false;
  channel.pollTick();
  EXPECT_TRUE(port.calls().empty());
}

TEST_F(ChannelFixture, SilentDriverCostsTheFirstTickOneBoundAndShowsWhy) {
  startPoll();
  channel.state().bLastCommand = 8;
  port.setLevel(0, 0x00);
  port.setLevel(1, 9);
  channel.pollTick();
  EXPECT_EQ(view.status, "No answer to command 26");
  EXPECT_EQ(view.pattern, "Pattern #: 9") << "the display steps still run";
  EXPECT_TRUE(channel.pollRunning());

  port.clearCalls();
  channel.pollTick();
  // The unanswered command still counts as sent, so the second tick neither repeats it nor waits
  // again.
  EXPECT_EQ(describe(port.calls()), "R1=09\nR2=00\nR3=00\n");
}

}  // namespace
}  // namespace kantelo
