// The game hand-over against a real sound driver: Chrono Trigger's driver, running in the virtual
// APU after a load, takes the command that sends it back to the boot ROM, and the next load goes on.
#include <gtest/gtest.h>

#include "port/counting_port.h"
#include "resume_check.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

TEST(ChronoTrigger, RunningDriverReturnsToTheBootRomForTheNextLoad) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto ct = kantelo::testing::corpusDir() / "libsfx__chrono_trigger_robo.spc";
  const auto next = kantelo::testing::corpusDir() / "peterlemon__twinkle.spc";

  player::VirtualApuPort apu;
  CountingPort port(apu);
  struct Call {
    PortFn f;
    std::int32_t port, value;
  };
  std::vector<Call> calls;
  port.onCall = [&](PortFn f, std::int32_t p, std::int32_t v) { calls.push_back({f, p, v}); };
  HeadlessHost host;
  MainState state;
  FakeClock clock(0.0, 1e-5);
  Loader loader(port, host, host, state, clock);

  loader.LoadAPU(ct.string());
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ASSERT_EQ(host.gameTag(), "Chrono Trigger");
  // Let the song play for half a second before the next file is dropped.
  apu.apu().run(emu::kSpc700ClockHz / 2);
  ASSERT_NE(apu.ReadSPC700(0), 0xAA) << "the driver should be running, not the boot ROM";

  calls.clear();
  loader.LoadAPU(next.string());
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].f, PortFn::Write);
  EXPECT_EQ(calls[0].port, 0);
  EXPECT_EQ(calls[0].value, 0xFF);
  EXPECT_EQ(calls[1].f, PortFn::Write);
  EXPECT_EQ(calls[1].port, 1);
  EXPECT_EQ(calls[1].value, 0xF0);
  // Then port 0 is read until the boot ROM's $AA, and only then is the APU reset.
  std::size_t i = 2;
  while (i < calls.size() && calls[i].f == PortFn::Read && calls[i].port == 0 && calls[i].value != 0xAA) ++i;
  ASSERT_LT(i, calls.size());
  EXPECT_EQ(calls[i].f, PortFn::Read);
  EXPECT_EQ(calls[i].value, 0xAA);
  EXPECT_EQ(calls[i + 1].f, PortFn::Reset);
  std::cout << "[ info ] the driver answered after " << i - 1 << " reads\n";
  EXPECT_EQ(state.strPrevSPCFile, next.string());
  kantelo::testing::expectResumedAsRecorded(apu.apu(), next, state.EchoClearMode);
}

}  // namespace
}  // namespace kantelo
