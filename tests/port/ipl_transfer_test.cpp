/*
 * Runs the transfer routines against a FakePort that records each access, then compares the
 * recorded traffic as text, so the order of reads and writes counts as much as their values.
 * Replies come from queued reads, a fixed level, a callback or the echo of port 0, which hands
 * back the byte written there. The last tests add a FakeClock, to check when an open-ended wait
 * gives up.
 */
#include "port/ipl_transfer.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/fake_port.h"

namespace kantelo {
namespace {

struct WaitCase {
  const char* name;
  std::int16_t InData;
  std::size_t matchOnRead;  // 1-based read at which port 0 first reads 5; 0 = never
  bool expected;
  std::size_t expectedReads;
};

TEST(WaitInport, ReadsAtMostLimitPlusOneTimes) {
  const WaitCase cases[] = {
      {"match at once", 5, 1, true, 1},
      {"never", 5, 0, false, 513},
      {"match on the last read", 5, 513, true, 513},
      {"match one read too late", 5, 514, false, 513},
      {"value outside a byte", 256, 0, false, 513},
  };
  for (const auto& c : cases) {
    FakePort port;
    std::size_t reads = 0;
    // The count rises before it is compared, so the first read is number 1 and a matchOnRead of 0
    // fits none.
    port.onRead = [&](std::int32_t) { return ++reads == c.matchOnRead ? 5 : 4; };
    EXPECT_EQ(waitInport(port, 0, c.InData, 512), c.expected) << c.name;
    EXPECT_EQ(port.count(PortFn::Read), c.expectedReads) << c.name;
  }
}

TEST(WaitInport, ComparesTheWholeValue) {
  FakePort port;
  port.setLevel(2, 0x100);  // a library that returned a ninth bit would not match 0
  EXPECT_FALSE(waitInport(port, 2, 0, 3));
  EXPECT_EQ(port.count(PortFn::Read), 4u);
}

TEST(InitSPC700, WritesNothingBeforeAAThenOpensTheBlockInOrder) {
  FakePort port;
  FakeClock clock;
  port.queueReads(0, {0x00, 0xBB, 0x12, 0xAA});
  port.echoPort0 = true;
  InitSPC700(port, clock);
  // Port 0 is written last because the boot ROM acts on it: by then port 1 must hold a nonzero
  // value, for a data block, and ports 2 and 3 the address $0002.
  EXPECT_EQ(describe(port.calls()), "R0=00\nR0=BB\nR0=12\nR0=AA\nW1:01\nW2:02\nW3:00\nW0:CC\nR0=CC\n");
}

TEST(BlockKick, KickValueIsTheEchoedIndexPlusTwo) {
  struct Case {
    int bytes;
    const char* traffic;  // after the block's last byte was echoed
  };
  const Case cases[] = {
      {16, "W1:01\nW2:00\nW3:01\nR0=0F\nW0:11\nR0=11\n"},
      {238, "W1:01\nW2:00\nW3:01\nR0=ED\nW0:EF\nR0=EF\n"},
      // The port holds a byte: after index $FE or $FF the kick wraps, or its echo never matches.
      {255, "W1:01\nW2:00\nW3:01\nR0=FE\nW0:00\nR0=00\n"},
      {256, "W1:01\nW2:00\nW3:01\nR0=FF\nW0:01\nR0=01\n"},
  };
  for (const auto& c : cases) {
    FakePort port;
    port.echoPort0 = true;
    for (int i = 0; i < c.bytes; ++i)
      ASSERT_TRUE(sendByte(port, static_cast<std::uint8_t>(i ^ 0x5A), static_cast<std::uint8_t>(i)));
    port.clearCalls();
    ASSERT_TRUE(kickFurtherBlock(port, 0x0100));
    EXPECT_EQ(describe(port.calls()), c.traffic) << c.bytes << "-byte block";
    // The last index is the byte count less one, so index plus two is count plus one: 238 bytes
    // end at $ED and kick with $EF, while 255 give 256, which wraps to 0.
    EXPECT_EQ(fastPathKickValue(c.bytes), (c.bytes + 1) % 256);
  }
}

TEST(BlockKick, ByteHandshakeWritesDataBeforeIndex) {
  FakePort port;
  // The first read still shows an old value, so sendByte has to poll again until its own index
  // comes back.
  port.queueReads(0, {0x00, 0x07});
  EXPECT_TRUE(sendByte(port, 0x99, 7));
  EXPECT_EQ(describe(port.calls()), "W1:99\nW0:07\nR0=00\nR0=07\n");
  port.clearCalls();
  port.setLevel(0, 7);
  port.echoPort0 = true;
  EXPECT_TRUE(kickJump(port));
  EXPECT_EQ(describe(port.calls()), "W1:00\nR0=07\nW0:09\nR0=09\n");
}

TEST(FastPath, ClosingJumpUsesTheByteCountAndReadsNothing) {
  // 65280 bytes end at index $FF, and $FF plus two wraps to 1, so the count alone gives the kick
  // without reading port 0.
  EXPECT_EQ(fastPathKickValue(0xFF00), 1);
  FakePort port;
  fastPathJump(port, 0x1A7B, 0xFF00);
  EXPECT_EQ(describe(port.calls()), "W3:1A\nW2:7B\nW1:00\nW0:01\n");
}

// The open-ended waits end after their bound with an error that says what did not answer.
TEST(BoundedWaits, SilentApuFailsAfterTheBound) {
  struct Case {
    const char* name;
    std::function<void(FakePort&, Clock&)> run;
    std::int32_t port0Level;
    const char* mentions;
  };
  const Case cases[] = {
      {"boot ROM never ready", [](FakePort& p, Clock& c) { InitSPC700(p, c); }, 0x00,
       "boot ROM did not answer"},
      {"$CC never echoed", [](FakePort& p, Clock& c) { InitSPC700(p, c); }, 0xAA, "opening handshake"},
      {"byte never echoed", [](FakePort& p, Clock& c) { sendByteAwaitingEcho(p, c, 0x10, 3); }, 0x00,
       "echo of byte 3"},
  };
  for (const auto& c : cases) {
    FakePort port;
    // Without an echo, writes leave this level as it is: $00 fails the first wait, while $AA
    // passes it and stalls the wait for $CC.
    port.setLevel(0, c.port0Level);
    FakeClock clock(100.0, 0.001);
    try {
      c.run(port, clock);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const KanteloError& e) {
      EXPECT_EQ(e.number(), kErrLoad) << c.name;
      EXPECT_NE(e.description().find(c.mentions), std::string::npos) << c.name << ": " << e.description();
      EXPECT_NE(e.description().find("within 2 s"), std::string::npos) << e.description();
    }
    // One clock read per port read after the start: about 2 s / 1 ms reads, and no real waiting.
    EXPECT_GE(port.count(PortFn::Read), 2000u) << c.name;
    EXPECT_LE(port.count(PortFn::Read), 2003u) << c.name;
  }
}

TEST(BoundedWaits, AnApuThatAnswersWithinTheBoundIsWaitedFor) {
  FakePort port;
  FakeClock clock(0.0, 0.001);
  // The answer comes only after 1.95 s on the fake clock, just inside the 2 s bound, so a wait
  // that gave up early would throw.
  port.onRead = [&](std::int32_t) { return clock.now() > 1.95 ? 0xAA : 0x00; };
  EXPECT_NO_THROW(awaitPort(port, clock, 0, 0xAA, "the boot ROM"));
}

}  // namespace
}  // namespace kantelo
