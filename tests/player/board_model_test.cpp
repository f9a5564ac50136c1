// The board model of the real-time port library: its costs as text, the time each call holds the
// caller and what the APU has done by then, and its selection through the library's optional
// functions.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "emu/ipl_host.h"
#include "player/backends/board_costs.h"
#include "player/backends/real_time_apu.h"
#include "port/dynamic_port_library.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

TEST(BoardCosts, TextNamesTheBoardOrItsMicroseconds) {
  struct Case {
    const char* text;
    std::optional<BoardCosts> costs;
  };
  const Case cases[] = {
      {"parallel", BoardCosts{1.5e-6, 72e-6, 4.5e-6}},
      {"off", std::nullopt},
      {"2", BoardCosts{2e-6, 2e-6, 2e-6}},
      {"1,96,4.5", BoardCosts{1e-6, 96e-6, 4.5e-6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto costs = parseBoard(c.text);
    ASSERT_EQ(costs.has_value(), c.costs.has_value());
    if (!costs) continue;
    EXPECT_DOUBLE_EQ(costs->access, c.costs->access);
    EXPECT_DOUBLE_EQ(costs->block16, c.costs->block16);
    EXPECT_DOUBLE_EQ(costs->wp0i, c.costs->wp0i);
    EXPECT_EQ(boardText(parseBoard(boardText(costs))), boardText(costs));
  }
  for (const char* bad : {"", "fast", "-1", "1,2", "1,2,3,4", "nan", "2us", "1,,3"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseBoard(bad), std::invalid_argument);
  }
}

// Each call holds the caller for its cost, and the APU has run exactly as long as the clock says:
// a read sees what the APU did by its end, and no call leaves the APU ahead of the clock.
TEST(RealTimeApuBoard, CallsHoldTheCallerAndTheApuKeepsTheClock) {
  FakeClock clock;
  RealTimeApu apu(clock);
  apu.setBoard(BoardCosts{10e-6, 500e-6, 30e-6});
  // The APU runs whole instructions: it may end a run up to one (8 cycles) past its time.
  constexpr double kInstruction = 8.0 / emu::kSpc700ClockHz;
  const std::uint64_t cyclesAtStart = apu.cycles();
  const auto apuSeconds = [&] {
    return static_cast<double>(apu.cycles() - cyclesAtStart) / emu::kSpc700ClockHz;
  };
  // After a call the APU is never ahead of the clock; the next access brings it up to the clock.
  const auto expectOnTheClock = [&] {
    EXPECT_LE(apuSeconds(), clock.now() + kInstruction) << "the APU ran ahead of the clock";
    apu.ReadSPC700(0);
    EXPECT_NEAR(apuSeconds(), clock.now(), kInstruction);
  };

  apu.ResetAPU();
  double before = clock.now();
  for (int i = 0; i < 100; ++i) apu.ReadSPC700(0);
  EXPECT_NEAR(clock.now() - before, 100 * 10e-6, 1e-9);
  expectOnTheClock();

  // The opening of a block, which a 16-byte call then fills.
  ASSERT_TRUE(testing::IplHost(apu).open());
  apu.SetPort0(0);
  before = clock.now();
  EXPECT_EQ(apu.Write16bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0);
  // 16 handshakes of the boot ROM take longer than the call's 500 us: the caller waits them out.
  EXPECT_GE(clock.now() - before, 500e-6);
  expectOnTheClock();
  before = clock.now();
  EXPECT_EQ(apu.WriteSPC700_WP0I(1, 0x11), 0);
  EXPECT_GE(clock.now() - before, 30e-6);
  expectOnTheClock();

  // Off again: the fixed APU cycles per call, and the clock untouched.
  apu.setBoard(std::nullopt);
  before = clock.now();
  apu.ReadSPC700(0);
  EXPECT_EQ(clock.now(), before);
}

// The virtual APU's library takes the model through its optional functions, and tells its clock.
TEST(RealTimeApuBoard, TheLibrarySetsTheBoardAndTellsTheApusCycles) {
  DynamicPortLibrary lib((testing::binDir() / testing::kApuDllFileName).string());
  lib.bindAll();
  ASSERT_TRUE(lib.setBoard(20e-6, 20e-6, 20e-6));
  lib.ResetAPU();
  const auto start = lib.apuCycles();
  ASSERT_TRUE(start);
  for (int i = 0; i < 50; ++i) lib.ReadSPC700(0);
  // Fifty reads of 20 us each are a millisecond of the APU's time at least.
  EXPECT_GE(*lib.apuCycles() - *start, 1000u);
  EXPECT_TRUE(lib.setBoard(-1, 0, 0));
}

}  // namespace
}  // namespace kantelo::player
