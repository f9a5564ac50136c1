#include "tools/soak_check.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "fake_hosts.h"
#include "support/fake_port.h"

namespace kantelo {
namespace {

using testing::FakeSoakHost;

float countdown(const std::string& status) {
  const std::string suffix = "  seconds to go.";
  EXPECT_GT(status.size(), suffix.size());
  EXPECT_EQ(status.substr(status.size() - suffix.size()), suffix);
  return std::stof(status.substr(0, status.size() - suffix.size()));
}

struct Soak : ::testing::Test {
  Soak() {
    port.setLevel(0, 0xAA);
    host.onYield = [this] { clock.advance(0.5); };
  }
  FakePort port;
  FakeClock clock{1000.0};
  FakeSoakHost host;
  SoakCheck check{port, clock};
  std::int32_t counter = 0;
};

TEST_F(Soak, EndsAfterTwoMinutesOfAA) {
  check.run(host, counter);
  EXPECT_FALSE(check.running());
  EXPECT_TRUE(host.buttonsHidden);
  EXPECT_EQ(host.status.back(), "Parallel port Initialized.");
  EXPECT_EQ(port.count(PortFn::Reset), 0u);
  // Passes at 0, 0.5, ... 120 s; the one at 120.5 s ends it.
  EXPECT_EQ(port.count(PortFn::Read), 241u);
  EXPECT_EQ(counter, 241);
  EXPECT_EQ(host.status.front(), "120  seconds to go.");
  EXPECT_EQ(host.status[1], "119.5  seconds to go.");
  // status[i] belongs to the pass at i / 2 seconds, so index 240 is the pass at 120 s.
  EXPECT_EQ(host.status[240], "0  seconds to go.");
  EXPECT_DOUBLE_EQ(clock.now(), 1120.5);
}

TEST_F(Soak, ABadReadResetsAndStartsTheTwoMinutesAgain) {
  int passes = 0;
  port.onRead = [&](std::int32_t) { return ++passes == 201 ? 0x00 : 0xAA; };  // at 100 s
  check.run(host, counter);
  EXPECT_EQ(port.count(PortFn::Reset), 1u);
  EXPECT_EQ(host.status[199], "20.5  seconds to go.");
  EXPECT_EQ(countdown(host.status[200]), 120.0f);
  EXPECT_LT(countdown(host.status[201]), 120.0f);
  EXPECT_EQ(host.status.back(), "Parallel port Initialized.");
  EXPECT_DOUBLE_EQ(clock.now(), 1220.5);  // another full 120 s after the reset at 100 s
  // Neither the bad read nor the one that found the boot ROM's $AA after the reset is a pass.
  EXPECT_EQ(counter, passes - 2);
}

// After a reset the boot ROM clears its page before it shows $AA: the check waits for it instead
// of taking the reads meanwhile for bad ones, which on a quick link would reset it for ever.
TEST_F(Soak, AfterAResetTheBootRomsAAIsAwaited) {
  int reads = 0;
  port.onRead = [&](std::int32_t) {
    ++reads;
    return reads == 3 || (reads > 3 && reads < 50) ? 0x00 : 0xAA;
  };
  check.run(host, counter);
  EXPECT_EQ(port.count(PortFn::Reset), 1u);
  EXPECT_EQ(host.status.back(), "Parallel port Initialized.");
}

TEST_F(Soak, StopFromAYieldEndsItWithoutHidingTheButtons) {
  host.onYield = [this] {
    clock.advance(0.5);
    if (clock.now() >= 1010.0) check.stop();
  };
  check.run(host, counter);
  EXPECT_FALSE(check.running());
  EXPECT_FALSE(host.buttonsHidden);
  EXPECT_EQ(host.status.back(), "Parallel port check stopped.");
  // Reads at 1000, 1000.5 and so on to 1009.5 make 20; the yield after the last one reaches 1010
  // and stops the check.
  EXPECT_EQ(port.count(PortFn::Read), 20u);
}

TEST_F(Soak, APortFailureLeavesItIdle) {
  port.onCall = [](const PortCall&) { throw KanteloError(48, "Error in loading DLL"); };
  EXPECT_THROW(check.run(host, counter), KanteloError);
  // The running state must be cleared even when run() leaves by an exception.
  EXPECT_FALSE(check.running());
}

}  // namespace
}  // namespace kantelo
