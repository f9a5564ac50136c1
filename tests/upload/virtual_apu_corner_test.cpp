// Synthetic images at the corners of the echo clearing, proven on the virtual APU in every echo
// option with the song's FLG bit 5 set and clear. The bytes each case expects zeroed are written
// out by hand.
#include <gtest/gtest.h>

#include "load_fixture.h"
#include "resume_check.h"

namespace kantelo {
namespace {

using testing::AddressRange;
using testing::SpcFields;
using testing::TempDir;

struct Corner {
  const char* name;
  std::uint8_t ESA, EDL, control;  // DSP $6D, $7D and RAM[$F1]
  bool freeRun;                    // a run of 77 equal bytes at $5000-$50FF
  int stubAddress;
  std::vector<AddressRange> cleared;  // what the option zeroes when it clears
};

const Corner kCorners[] = {
    {"stub in the echo region", 0x60, 0x01, 0x01, false, 0x6000, {}},
    {"stub in an echo region over the top", 0xF8, 0x01, 0x01, false, 0xF800, {{0xFFC0, 0xFFFF}}},
    // Only the region's 4 bytes: the rest of their 16-byte block is the song's data.
    {"EchoSize 4", 0x80, 0x00, 0x01, true, 0x50B3, {{0x8000, 0x8003}}},
    // The song's return frame on its stack ($01CD-$01CF) is kept: the stub's RETI needs it.
    {"echo region from $0000", 0x00, 0x01, 0x01, true, 0x50B3, {{0x0100, 0x01CC}, {0x01D0, 0x07FF}}},
    {"echo region past $FFFF", 0xF8, 0x02, 0x01, true, 0x50B3, {{0xF800, 0xFFBF}, {0xFFC0, 0xFFFF}}},
    {"ExtraRAM under the ROM, cleared", 0xF8, 0x02, 0x81, true, 0x50B3, {{0xF800, 0xFFBF}, {0xFFC0, 0xFFFF}}},
    {"ExtraRAM under the ROM, kept", 0x20, 0x01, 0x81, true, 0x50B3, {{0x2000, 0x27FF}}},
};

SpcFields cornerFile(const Corner& c, std::uint8_t flg) {
  SpcFields f;
  f.PCL = 0x00, f.PCH = 0x04, f.A = 0x11, f.X = 0x22, f.Y = 0x33, f.PSW = 0x81, f.SP = 0xCF;
  // No two neighbours equal, so no free run unless one is placed.
  for (int a = 0; a < 0x10000; ++a) f.RAM[a] = static_cast<std::uint8_t>(a * 37 + (a >> 8));
  if (c.freeRun)
    for (int a = 0x5000; a <= 0x50FF; ++a) f.RAM[a] = 0xEE;
  const std::uint8_t io[16] = {0x0A, c.control, 0x3A, 0x00, 0x01, 0x02, 0x03, 0x04,
                               0x00, 0x00,      0x40, 0x80, 0x10, 0x00, 0x00, 0x00};
  std::copy(std::begin(io), std::end(io), f.RAM.begin() + 0xF0);
  for (int i = 0; i < 64; ++i) f.ExtraRAM[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (int r = 0; r < 128; ++r) f.DSP[r] = static_cast<std::uint8_t>(r * 5 & 0x7F);
  f.DSP[0x4C] = 0x00;  // no key-on, no key-off
  f.DSP[0x5C] = 0x00;
  f.DSP[0x6C] = flg;
  f.DSP[0x6D] = c.ESA;
  f.DSP[0x7D] = c.EDL;
  return f;
}

TEST(CornerLoad, ClearsExactlyTheEchoRegionAndResumesExactly) {
  TempDir dir;
  for (const auto& c : kCorners) {
    SCOPED_TRACE(c.name);
    for (std::uint8_t flg : {0x00, 0x20}) {
      const auto path = dir / "corner.spc";
      cornerFile(c, flg).write(path);
      const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
      ASSERT_TRUE(info.prepared);
      EXPECT_EQ(info.prepared->StubAddress, c.stubAddress);
      for (EchoClear mode : {EchoClear::Auto, EchoClear::Yes, EchoClear::No})
        testing::expectExactResume(path, mode, c.cleared);
    }
  }
}

}  // namespace
}  // namespace kantelo
