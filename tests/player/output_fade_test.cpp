// The real-time APU's fade of what is heard ends with the song: the next reset (every load begins
// with one) plays at full volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "player/backends/real_time_apu.h"

namespace kantelo::player {
namespace {

// A square wave on voice 0 from a BRR block that loops on itself, at full volume.
void startTone(RealTimeApu& apu) {
  apu.withApu([](emu::Apu& a) {
    auto& ram = a.ram();
    ram[0x0200] = 0x00;  // directory at $0200: source 0 at $0300, looping there
    ram[0x0201] = 0x03;
    ram[0x0202] = 0x00;
    ram[0x0203] = 0x03;
    ram[0x0300] = 0xB3;  // shift 11, filter 0, loop, end
    for (int i = 1; i < 9; ++i) ram[0x0300 + i] = i < 5 ? 0x77 : 0x99;
    const std::uint8_t regs[][2] = {{0x6C, 0x20}, {0x5D, 0x02}, {0x0C, 0x7F}, {0x1C, 0x7F},
                                    {0x00, 0x7F}, {0x01, 0x7F}, {0x02, 0x00}, {0x03, 0x10},
                                    {0x04, 0x00}, {0x05, 0x00}, {0x07, 0x7F}, {0x4C, 0x01}};
    for (const auto& [reg, value] : regs) {
      a.cpuWrite(0xF2, reg);
      a.cpuWrite(0xF3, value);
    }
  });
}

TEST(OutputFade, AResetEndsIt) {
  FakeClock clockA, clockB;
  RealTimeApu faded(clockA), plain(clockB);
  std::vector<std::int16_t> a(2 * 4000), b(2 * 4000);
  for (auto* apu : {&faded, &plain}) startTone(*apu);
  ASSERT_TRUE(faded.setFade(100, 100));  // as the port library's callers set it
  faded.render(a.data(), 4000);
  plain.render(b.data(), 4000);
  ASSERT_NE(a, b);
  ASSERT_TRUE(std::all_of(a.begin() + 400, a.end(), [](std::int16_t v) { return v == 0; }));

  for (auto* apu : {&faded, &plain}) {
    apu->ResetAPU();
    startTone(*apu);
  }
  faded.render(a.data(), 4000);
  plain.render(b.data(), 4000);
  EXPECT_TRUE(std::any_of(b.begin(), b.end(), [](std::int16_t v) { return v != 0; }));
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace kantelo::player
