// Our boot ROM through the in-process port library: the block-transfer protocol end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "emu/boot_rom.h"
#include "ipl_host.h"
#include "player/backends/virtual_apu_port.h"
#include "resources/resources.h"
#include "support/listing.h"

namespace kantelo::emu {
namespace {

using testing::IplHost;

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed) {
  std::vector<std::uint8_t> bytes(n);
  unsigned x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

class BootRom : public ::testing::Test {
 protected:
  player::VirtualApuPort port;
  IplHost host{port};
  Apu& apu = port.apu();
};

TEST(BootRomListing, BytesMatchTheAnnotatedListing) {
  const testing::Listing listing = testing::readListing("src/emu/boot_rom.asm");
  ASSERT_FALSE(listing.lines.empty());
  EXPECT_EQ(listing.lines.front().address, kBootRomBase);
  EXPECT_EQ(listing.bytes(), std::vector<std::uint8_t>(kBootRom.begin(), kBootRom.end()));
  EXPECT_EQ(listing.labels.at("ready"), kBootRomReadyEntry);
  EXPECT_TRUE(testing::expectInstructionsAsWritten(listing).empty());
  // The data: one unused byte, then the reset vector, which points at the code labelled reset.
  const std::uint16_t vector = static_cast<std::uint16_t>(kBootRom[62] | kBootRom[63] << 8);
  EXPECT_EQ(vector, listing.labels.at("reset"));
  std::vector<int> data;
  for (const auto& line : listing.lines)
    if (line.isData()) data.push_back(line.address);
  EXPECT_EQ(data, (std::vector<int>{0xFFFD, 0xFFFE}));
}

TEST_F(BootRom, ResetShowsReadyWithinFewCyclesAndKeepsRam) {
  apu.ram()[0x1234] = 0x5A;
  // From the middle of a transfer: a reset must bring the ROM back whatever it was doing.
  ASSERT_TRUE(host.open());
  const std::uint64_t before = apu.cycles();
  port.ResetAPU();
  int reads = 0;
  while (port.ReadSPC700(0) != 0xAA && reads < 100) ++reads;
  EXPECT_LE(apu.cycles() - before, 32u);
  EXPECT_EQ(port.ReadSPC700(1), 0xBB);
  EXPECT_EQ(apu.ram()[0x1234], 0x5A);
  EXPECT_EQ(apu.regs().sp, 0xEF);
}

TEST_F(BootRom, RomWaitsForCcAndIgnoresOtherValues) {
  ASSERT_TRUE(host.waitFor(0, 0xAA));
  for (int v : {0x00, 0xCB, 0xCD, 0x01}) {
    port.WriteSPC700(0, v);
    apu.run(200);
    EXPECT_EQ(port.ReadSPC700(0), 0xAA) << v;
  }
}

// Open, a block of N bytes at $0002, then a kick: the bytes land exactly, and the kick is the
// last echo + 2.
TEST_F(BootRom, BlockOfNBytesLandsExactly) {
  for (std::size_t n : {1u, 16u, 238u}) {
    port.ResetAPU();
    apu.ram().fill(0xEE);
    const std::vector<std::uint8_t> data = pattern(n, static_cast<unsigned>(n));
    ASSERT_TRUE(host.open()) << n;
    ASSERT_TRUE(host.send(data)) << n;
    ASSERT_TRUE(host.kickBlock(0x8000)) << n;
    EXPECT_EQ(host.lastKick(), static_cast<int>((n + 1) & 0xFF));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), apu.ram().begin() + 2)) << n;
    EXPECT_EQ(apu.ram()[2 + n], 0xEE) << n;
    EXPECT_EQ(apu.ram()[0x0001], 0x80) << "the ROM keeps the block address in $00/$01";
    EXPECT_TRUE(std::all_of(apu.ram().begin() + 0x100, apu.ram().end(), [](auto b) { return b == 0xEE; }));
  }
}

TEST_F(BootRom, FurtherBlocksStartAtTheirAddressFromIndexZeroAndCrossPages) {
  const auto first = pattern(3, 1);
  const auto second = pattern(5, 2);
  const auto third = pattern(300, 3);  // its index wraps after 255, its address crosses $2100
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.send(first));
  ASSERT_TRUE(host.kickBlock(0x1234));
  ASSERT_TRUE(host.send(second));
  ASSERT_TRUE(host.kickBlock(0x20FE));
  ASSERT_TRUE(host.send(third));
  ASSERT_TRUE(host.kickBlock(0x4000));
  EXPECT_TRUE(std::equal(first.begin(), first.end(), apu.ram().begin() + 0x0002));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), apu.ram().begin() + 0x1234));
  EXPECT_TRUE(std::equal(third.begin(), third.end(), apu.ram().begin() + 0x20FE));
  EXPECT_EQ(apu.ram()[0x1239], 0);
  EXPECT_EQ(apu.ram()[0x20FE + 300], 0);
}

TEST_F(BootRom, JumpKickEchoesThenStartsTheProgramWithAZero) {
  // $0300: MOV $F5,A; MOV $F6,#$5A; BRA $
  const std::vector<std::uint8_t> program = {0xC4, 0xF5, 0x8F, 0x5A, 0xF6, 0x2F, 0xFE};
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.kickBlock(0x0300));
  ASSERT_TRUE(host.send(program));
  port.WriteSPC700(1, 0);
  port.WriteSPC700(2, 0x00);
  port.WriteSPC700(3, 0x03);
  port.WriteSPC700(0, 0x77);  // any value other than the next index is a kick
  ASSERT_TRUE(host.waitFor(0, 0x77));
  ASSERT_TRUE(host.waitFor(2, 0x5A));
  EXPECT_EQ(port.ReadSPC700(1), 0x00);
  EXPECT_EQ(port.ReadSPC700(0), 0x77) << "port 0 keeps the echo; the program does not touch it";
  EXPECT_TRUE(apu.runUntilPc(0x0305, 100));
}

TEST_F(BootRom, DspLoaderLoadsAll128RegistersAndTheRomShowsReadyAgain) {
  std::array<std::uint8_t, 128> values{};
  for (std::size_t r = 0; r < values.size(); ++r) values[r] = static_cast<std::uint8_t>(r * 37 + 11);
  // Values the S-DSP keeps for itself stay 0: ENVX and OUTX of each voice, and ENDX.
  for (std::size_t v = 0; v < 8; ++v) values[v * 16 + 8] = values[v * 16 + 9] = 0;
  values[0x7C] = 0;
  values[0x4C] = 0;     // no key-on
  values[0x6C] = 0xE0;  // reset, muted, echo writes off

  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.send(resource("DSP")));
  ASSERT_TRUE(host.kickJumpInPlace());  // ports 2/3 still hold $0002 from the open
  EXPECT_EQ(host.lastKick(), 17);
  for (int r = 0; r < 128; ++r) {
    port.WriteSPC700(1, values[static_cast<std::size_t>(r)]);
    port.WriteSPC700(0, r);
    ASSERT_TRUE(host.waitFor(0, r)) << r;
  }
  ASSERT_TRUE(host.waitFor(0, 0xAA));
  EXPECT_EQ(port.ReadSPC700(1), 0xBB);
  // ENDX is the S-DSP's own: its voices run on silently (envelope 0) and mark the BRR ends they pass.
  auto loaded = apu.dspRegisters();
  loaded[0x7C] = 0;
  EXPECT_EQ(loaded, values);
  // And the ROM takes the next transfer.
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.send(pattern(4, 9)));
}

// The fast path of a whole upload: page 0 by the byte handshake, then $0100-$FFFF (65,280 bytes)
// through Write16bytes with the library's running index, kicked with 1 in its own order.
TEST_F(BootRom, FastPathBlockOf65280BytesLandsWhole) {
  auto image = pattern(0x10000, 7);
  image[0x0400] = 0x2F;  // the jump target: BRA $
  image[0x0401] = 0xFE;
  const std::span<const std::uint8_t> page0(image.data() + 0x0002, 0xEE);
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.send(page0));
  ASSERT_TRUE(host.kickBlock(0x0100));
  EXPECT_EQ(host.lastKick(), 239);
  port.SetPort0(0);
  for (std::size_t a = 0x0100; a < 0x10000; a += 16) {
    Block16 block;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(a), 16, block.begin());
    ASSERT_EQ(port.Write16bytes(block), 0) << std::hex << a;
  }
  EXPECT_EQ(port.runningIndex(), 0);
  port.WriteSPC700(3, 0x04);
  port.WriteSPC700(2, 0x00);
  port.WriteSPC700(1, 0);
  port.WriteSPC700(0, 1);
  ASSERT_TRUE(host.waitFor(0, 1));
  EXPECT_TRUE(apu.runUntilPc(0x0400, 200));
  EXPECT_TRUE(std::equal(page0.begin(), page0.end(), apu.ram().begin() + 2));
  EXPECT_TRUE(std::equal(image.begin() + 0x100, image.end(), apu.ram().begin() + 0x100));
  EXPECT_NE(apu.peek(0xFFC0), image[0xFFC0]) << "the ROM still covers the bytes under it";
}

// The pace of the byte loop: with a host that answers the moment it sees an echo, a byte takes the
// hardware's 25 cycles from echo to echo, and the step to the next page a few more. Through the port
// library's cost model (a few cycles a port access) the host still keeps up, so a long block costs
// the same.
TEST_F(BootRom, ByteLoopTakes25CyclesWhenTheHostKeepsUp) {
  const std::vector<std::uint8_t> data = pattern(0x400, 11);
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.kickBlock(0x0300));
  std::vector<std::uint64_t> echoAt;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    apu.writePort(1, data[i]);
    apu.writePort(0, index);
    ASSERT_TRUE(apu.runUntil([&](const Apu& a) { return a.readPort(0) == index; }, 200)) << i;
    echoAt.push_back(apu.cycles());
  }
  std::map<std::uint64_t, int> gaps;  // cycles from one echo to the next: how often
  for (std::size_t i = 1; i < echoAt.size(); ++i) ++gaps[echoAt[i] - echoAt[i - 1]];
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps.begin()->first, 25u);
  EXPECT_EQ(gaps.begin()->second, 0x400 - 1 - 3);
  EXPECT_LE(gaps.rbegin()->first, 25u + 24u) << "the page step";
  ASSERT_TRUE(host.kickBlock(0x8000));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), apu.ram().begin() + 0x0300));

  // The same through Write16bytes.
  port.SetPort0(0);
  const std::uint64_t before = apu.cycles();
  for (std::size_t a = 0; a < data.size(); a += 16) {
    Block16 block;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(a), 16, block.begin());
    ASSERT_EQ(port.Write16bytes(block), 0) << a;
  }
  const double perByte = static_cast<double>(apu.cycles() - before) / static_cast<double>(data.size());
  EXPECT_GE(perByte, 25.0);
  EXPECT_LT(perByte, 25.2);
}

TEST_F(BootRom, WriteSpc700Wp0iRunsTheHandshakeWithTheRunningIndex) {
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.kickBlock(0x0500));
  port.SetPort0(0);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(port.WriteSPC700_WP0I(1, i ^ 0x55), 0) << i;
  EXPECT_EQ(port.runningIndex(), 300 & 0xFF);
  // The ROM echoes a byte's index before it stores the byte, so that the host can go on at once.
  apu.run(16);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(apu.ram()[0x0500 + static_cast<std::size_t>(i)], (i ^ 0x55) & 0xFF);
}

TEST_F(BootRom, HandshakesFailWithinTheirBoundWhenNoEchoComes) {
  ASSERT_TRUE(host.waitFor(0, 0xAA));  // the ROM waits for $CC, not for a byte
  port.SetPort0(0);
  std::uint64_t before = apu.cycles();
  EXPECT_EQ(port.Write16bytes(Block16{}), 1);
  EXPECT_LE(apu.cycles() - before, player::VirtualApuPort::kEchoTimeoutCycles + 8);
  EXPECT_EQ(port.runningIndex(), 0);
  before = apu.cycles();
  EXPECT_EQ(port.WriteSPC700_WP0I(1, 0x12), 1);
  EXPECT_LE(apu.cycles() - before, player::VirtualApuPort::kEchoTimeoutCycles + 8);
  EXPECT_EQ(port.runningIndex(), 0);
}

TEST_F(BootRom, PortsAboveThreeAreIgnoredAndReadZero) {
  ASSERT_TRUE(host.waitFor(0, 0xAA));
  const std::uint64_t before = apu.cycles();
  port.WriteSPC700(4, 0xCC);
  port.WriteSPC700(-1, 0xCC);
  EXPECT_EQ(port.ReadSPC700(4), 0);
  EXPECT_EQ(port.ReadSPC700(7), 0);
  EXPECT_EQ(apu.cycles(), before);
  EXPECT_EQ(apu.io().input, (std::array<std::uint8_t, 4>{}));
}

TEST(VirtualApuPortDeterminism, SameCallsGiveTheSameStateBitForBit) {
  auto session = [](player::VirtualApuPort& port) {
    IplHost host(port);
    EXPECT_TRUE(host.upload(0x0200, pattern(700, 5), 0x0200));
    for (int i = 0; i < 50; ++i) port.ReadSPC700(i & 3);
  };
  player::VirtualApuPort a;
  player::VirtualApuPort b;
  session(a);
  session(b);
  EXPECT_EQ(a.apu().cycles(), b.apu().cycles());
  EXPECT_EQ(a.apu().ram(), b.apu().ram());
  EXPECT_EQ(a.apu().regs().pc, b.apu().regs().pc);
  EXPECT_EQ(a.apu().regs().a, b.apu().regs().a);
  EXPECT_EQ(a.apu().regs().psw, b.apu().regs().psw);
}

}  // namespace
}  // namespace kantelo::emu
