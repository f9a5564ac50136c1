// The load as a whole, with the scripted APU: requests during a load, and the echo option changed
// while the bulk runs.
#include "upload/load_apu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "load_fixture.h"
#include "support/fake_port.h"

namespace kantelo {
namespace {

using testing::LoggingHost;
using testing::ScriptedApu;
using testing::SpcFields;
using testing::TempDir;

SpcFields fileOfGame(const std::string& game) {
  SpcFields f;
  f.game = game;
  for (int a = 0x4000; a < 0x4100; ++a) f.RAM[a] = 0xFF;
  return f;
}

TEST(LoadAPU, ARequestDuringALoadRunsAfterItAndOnlyTheLatest) {
  TempDir dir;
  for (const char* g : {"A", "B", "C"}) fileOfGame(g).write(dir / (std::string(g) + ".spc"));
  std::vector<std::string> log;
  FakePort port;
  ScriptedApu apu(port);
  port.onCall = [&, react = port.onCall](const PortCall& c) {
    react(c);
    if (c.fn == PortFn::Reset) log.push_back("Reset");
  };
  LoggingHost host(log);
  FakeClock clock(0.0, 0.001);
  MainState state;
  Loader loader(port, host, host, state, clock);
  int yields = 0;
  bool busyInside = false;
  host.onYield = [&] {
    if (++yields != 1) return;
    busyInside = loader.busy();
    loader.LoadAPU((dir / "B.spc").string());
    loader.LoadAPU((dir / "C.spc").string());
  };
  loader.LoadAPU((dir / "A.spc").string());

  EXPECT_TRUE(busyInside);
  EXPECT_FALSE(loader.busy());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(state.strPrevSPCFile, (dir / "C.spc").string());
  EXPECT_EQ(std::count(log.begin(), log.end(), "caption 1 [  B  ]"), 0);
  // A runs to its end before C starts: its unlock comes between the two resets.
  auto firstReset = std::find(log.begin(), log.end(), "Reset");
  auto firstEnd = std::find(firstReset, log.end(), "enablebuttons true");
  auto secondReset = std::find(firstReset + 1, log.end(), "Reset");
  ASSERT_NE(secondReset, log.end());
  EXPECT_LT(firstEnd, secondReset);
  EXPECT_EQ(std::count(log.begin(), log.end(), "caption 1 [  C  ]"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Reset"), 2);
}

// The echo option read afresh: a change made during a yield governs every block sent after it.
TEST(LoadAPU, EchoClearModeChangedDuringTheBulkAppliesFromTheNextBlock) {
  TempDir dir;
  SpcFields f = fileOfGame("Echo");
  for (int a = 0x2000; a < 0x6000; ++a) f.RAM[a] = 0x77;
  f.DSP[0x6D] = 0x20;  // $2000
  f.DSP[0x7D] = 0x08;  // 16 KiB: $2000-$5FFF
  f.write(dir / "echo.spc");
  FakePort port;
  ScriptedApu apu(port);
  std::vector<std::string> log;
  LoggingHost host(log);
  FakeClock clock(0.0, 0.001);
  MainState state;
  state.EchoClearMode = EchoClear::No;
  Loader loader(port, host, host, state, clock);
  host.onYield = [&] {
    if (host.progress == 0x3000) state.EchoClearMode = EchoClear::Yes;
  };
  loader.LoadAPU((dir / "echo.spc").string());
  ASSERT_TRUE(host.messages.empty());

  int address = 0x0100;
  for (const auto& c : port.calls()) {
    if (c.fn != PortFn::Write16) continue;
    if (address >= 0x2000 && address < 0x6000) {
      const std::uint8_t want = address <= 0x3000 ? 0x77 : 0x00;
      EXPECT_TRUE(std::all_of(c.bytes.begin(), c.bytes.end(), [&](std::uint8_t b) { return b == want; }))
          << "block at " << std::hex << address;
    }
    address += 16;
  }
  EXPECT_EQ(address, 0xFFC0);
}

}  // namespace
}  // namespace kantelo
