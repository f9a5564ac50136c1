// The boot stub never overwrites the return frame that its RETI pops, for every stack pointer: with
// the stub at the start of an echo buffer at $0100 and in a free run on page 1 whose bytes equal the
// frame's. Each load is proven on the virtual APU.
#include <gtest/gtest.h>

#include "base/text_format.h"
#include "load_fixture.h"
#include "resume_check.h"

namespace kantelo {
namespace {

using testing::SpcFields;
using testing::TempDir;

constexpr const char* kNoRoomBesideStack =
    "-2000000 - This spc file does not have room for the boot stub away from its stack, so it cannot be "
    "loaded";

SpcFields overlapFile(std::uint8_t sp, bool pageOneRun) {
  SpcFields f;
  f.PCL = 0x04, f.PCH = 0x04, f.A = 0x11, f.X = 0x22, f.Y = 0x33, f.PSW = 0x04, f.SP = sp;
  // No two neighbours equal, so no free run unless one is placed.
  for (int a = 0; a < 0x10000; ++a) f.RAM[a] = static_cast<std::uint8_t>(a * 37 + (a >> 8));
  // Page 1 all $04, the value of every frame byte: a run that the frame must split.
  if (pageOneRun)
    for (int a = 0x0100; a <= 0x01FF; ++a) f.RAM[a] = 0x04;
  const std::uint8_t io[16] = {0x0A, 0x01, 0x3A, 0x00, 0x01, 0x02, 0x03, 0x04,
                               0x00, 0x00, 0x40, 0x80, 0x10, 0x00, 0x00, 0x00};
  std::copy(std::begin(io), std::end(io), f.RAM.begin() + 0xF0);
  for (int r = 0; r < 128; ++r) f.DSP[r] = static_cast<std::uint8_t>(r * 5 & 0x7F);
  f.DSP[0x4C] = 0x00;
  f.DSP[0x5C] = 0x00;
  f.DSP[0x6C] = 0x20;                      // no echo writes
  f.DSP[0x6D] = pageOneRun ? 0x80 : 0x01;  // the echo buffer at $8000, or at $0100 for the stub
  f.DSP[0x7D] = 0x01;
  return f;
}

bool frameMeets(int sp, int first, int length) {
  for (int below = 0; below < 3; ++below) {
    const int a = 0x100 + ((sp - below) & 0xFF);
    if (a >= first && a < first + length) return true;
  }
  return false;
}

TEST(StubOverlap, TheStubAtTheEchoStartIsRefusedExactlyWhereItWouldMeetTheFrame) {
  TempDir dir;
  int refused = 0;
  for (int sp = 0; sp < 256; ++sp) {
    SCOPED_TRACE("SP $" + hexText(static_cast<unsigned>(sp)));
    const auto path = dir / "echo_stub.spc";
    overlapFile(static_cast<std::uint8_t>(sp), false).write(path);
    testing::VirtualLoad load(EchoClear::Auto);
    load.loader.LoadAPU(path.string());
    if (frameMeets(sp, 0x0100, 77)) {
      ++refused;
      EXPECT_EQ(load.report(), kNoRoomBesideStack);
    } else {
      ASSERT_EQ(load.report(), "");
      testing::expectResumedAsRecorded(load.port.apu(), path, EchoClear::Auto);
    }
  }
  EXPECT_EQ(refused, 0x4F) << "SP $00-$4E put the frame into $0100-$014C";
}

TEST(StubOverlap, AFreeRunOnPageOneGoesAroundTheFrame) {
  TempDir dir;
  for (int sp = 0; sp < 256; ++sp) {
    SCOPED_TRACE("SP $" + hexText(static_cast<unsigned>(sp)));
    const auto path = dir / "page_one_run.spc";
    overlapFile(static_cast<std::uint8_t>(sp), true).write(path);
    const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
    ASSERT_TRUE(info.prepared);
    EXPECT_FALSE(frameMeets(sp, info.prepared->StubAddress, 77)) << info.prepared->StubAddress;
    testing::VirtualLoad load(EchoClear::Auto);
    load.loader.LoadAPU(path.string());
    ASSERT_EQ(load.report(), "");
    testing::expectResumedAsRecorded(load.port.apu(), path, EchoClear::Auto);
  }
}

}  // namespace
}  // namespace kantelo
