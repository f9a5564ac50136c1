/*
 * Checks the scripted port itself: queued reads are handed out first, then the standing level, and
 * reads and writes alike land in one log that describe() turns into text.
 */
#include "support/fake_port.h"

#include <gtest/gtest.h>

namespace kantelo {
namespace {

TEST(FakePort, RecordsCallsInOrderAndAnswersByScript) {
  FakePort port;
  port.setLevel(0, 0xAA);
  port.queueReads(0, {1, 2});
  EXPECT_EQ(port.ReadSPC700(0), 1);
  EXPECT_EQ(port.ReadSPC700(0), 2);
  EXPECT_EQ(port.ReadSPC700(0), 0xAA);
  port.WriteSPC700(1, 5);
  // The call index starts at 0, so the first block write gets 0 and the second gets 1.
  port.write16Result = [](std::size_t call, const Block16&) { return call == 1 ? 1 : 0; };
  EXPECT_EQ(port.Write16bytes({}), 0);
  EXPECT_EQ(port.Write16bytes({}), 1);
  EXPECT_EQ(port.ReadSPC700(7), 0);
  EXPECT_EQ(describe(port.calls()),
            "R0=01\nR0=02\nR0=AA\nW1:05\n"
            "W16[00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00]=0\n"
            "W16[00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00]=1\nR7=00\n");
  EXPECT_EQ(port.count(PortFn::Read), 4u);
}

TEST(FakePort, EchoingPeerReflectsPort0Writes) {
  FakePort port;
  port.echoPort0 = true;
  port.WriteSPC700(0, 0xCC);
  EXPECT_EQ(port.ReadSPC700(0), 0xCC);
}

}  // namespace
}  // namespace kantelo
