// The boot stub: its listing against the embedded template and the offsets of spc/boot_stub.h, and
// a prepared stub run on the virtual APU from where the upload's jump starts it.
#include "spc/boot_stub.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "resources/resources.h"
#include "spc/prepare_image.h"
#include "support/listing.h"

namespace kantelo {
namespace {

int at(std::size_t offset) {
  return static_cast<int>(offset);
}

TEST(BootStubListing, BytesAndNamedBytesMatchTheTemplateAndTheHeader) {
  const testing::Listing listing = testing::readListing("resources/boot_stub.asm");
  ASSERT_FALSE(listing.lines.empty());
  EXPECT_EQ(listing.lines.front().address, 0) << "addresses are offsets within the template";
  const auto embedded = resource("BOOT");
  EXPECT_EQ(embedded.size(), kStubTemplateLength);
  EXPECT_EQ(listing.bytes(), std::vector<std::uint8_t>(embedded.begin(), embedded.end()));

  // The left side maps each name in the listing to the offset of its byte. Comparing whole maps
  // also catches a name that only one side has.
  const std::map<std::string, int> named = testing::expectInstructionsAsWritten(listing);
  const std::map<std::string, int> header = {{"$00", at(kStubRam00)},
                                             {"$01", at(kStubRam01)},
                                             {"$FC", at(kStubTimer2Target)},
                                             {"$FB", at(kStubTimer1Target)},
                                             {"$FA", at(kStubTimer0Target)},
                                             {"$F1", at(kStubControl)},
                                             {"$F4", at(kStubPorts[0])},
                                             {"$F5", at(kStubPorts[1])},
                                             {"$F6", at(kStubPorts[2])},
                                             {"$F7", at(kStubPorts[3])},
                                             {"FLG", at(kStubFileFlg)},
                                             {"KON", at(kStubFileKon)},
                                             {"$F2", at(kStubDspAddress)},
                                             {"SP-3", at(kStubSP)},
                                             {"A", at(kStubA)},
                                             {"Y", at(kStubY)},
                                             {"X", at(kStubX)}};
  EXPECT_EQ(named, header);

  // The program ends with the RETI, and only padding follows it.
  std::vector<const testing::ListingLine*> code, data;
  // The pointers lead into listing.lines, which stays unchanged to the end of the test.
  for (const auto& line : listing.lines) (line.isData() ? data : code).push_back(&line);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.back()->address, at(kStubReti));
  EXPECT_EQ(code.back()->bytes, std::vector<std::uint8_t>{0x7F}) << "RETI";
  // RETI is one byte long, so the program's length is its offset plus one; the single data line
  // must begin right there.
  EXPECT_EQ(at(kStubReti) + 1, kStubLength);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data.front()->address, kStubLength);
}

// The stub as a load leaves it: in a free run of the song's RAM, with the return frame on the song's
// stack, started by the boot ROM's jump while the host's ports still hold the jump's bytes.
TEST(BootStub, ShowsReadyWaitsForThePortBytesThenRestoresTheSongAndReturnsIntoIt) {
  auto image = std::make_unique<SpcImage>();
  // Neighbouring bytes differ, so this fill offers no free run; the block of equal bytes at $3000,
  // just as long as the stub, is the place to be found.
  for (std::size_t a = 0; a < image->RAM.size(); ++a) image->RAM[a] = static_cast<std::uint8_t>(a);
  std::fill_n(image->RAM.begin() + 0x3000, kStubLength, 0xAB);
  // Control $83 enables timers 0 and 1, leaves timer 2 off and keeps the boot ROM mapped; the
  // checks at the end rely on this mix.
  const std::pair<int, std::uint8_t> io[] = {{0x00, 0xA0}, {0x01, 0xA1}, {0xF1, 0x83}, {0xF2, 0x2C},
                                             {0xF4, 0x11}, {0xF5, 0x22}, {0xF6, 0x33}, {0xF7, 0x44},
                                             {0xFA, 0x10}, {0xFB, 0x20}, {0xFC, 0x30}};
  for (auto [address, value] : io) image->RAM[static_cast<std::size_t>(address)] = value;
  image->PCH = 0x43, image->PCL = 0x21, image->PSW = 0x0B;
  image->A = 0x1A, image->X = 0x1B, image->Y = 0x1C, image->SP = 0xC0;
  std::array<std::uint8_t, 128> dsp{};
  dsp[0x6C] = 0x20;  // echo writes off, not muted
  dsp[0x4C] = 0x05;
  const PreparedImage p = PrepareImage(*image, dsp, kNoVolumeOverrides);
  ASSERT_EQ(p.StubAddress, 0x3000);

  emu::Apu apu;
  // The copy has to come after PrepareImage, which puts the stub and the return frame into the
  // image's RAM.
  apu.ram() = image->RAM;
  const auto stub = static_cast<std::uint16_t>(p.StubAddress);
  // Port 1 at 0 means jump, and ports 2 and 3 hold the address, here $00 and $30. None of the four
  // bytes equals the song's $11, $22, $33 and $44, so the stub cannot take the leftovers of the
  // jump for the bytes it waits for.
  apu.writePort(0, 1);  // the kick
  apu.writePort(1, 0);
  apu.writePort(2, stub & 0xFF);
  apu.writePort(3, stub >> 8);
  // The stack pointer $EF is the one the boot ROM sets. The registers differ from the song's, so
  // the values checked at the end must come from the stub.
  apu.resume({stub, 0x00, 0x00, 0x00, 0xEF, 0x02});

  ASSERT_TRUE(apu.runUntil([](const emu::Apu& a) { return a.readPort(0) == kStubReady; }, 200));
  // The host writes nothing during these cycles, so the program counter must still be inside the
  // stub, before its RETI.
  apu.run(5000);
  EXPECT_GE(apu.regs().pc, stub);
  EXPECT_LT(apu.regs().pc, stub + kStubReti) << "waits for the port bytes";
  for (int port = 0; port < 4; ++port) apu.writePort(port, image->RAM[0xF4 + static_cast<std::size_t>(port)]);
  // Stops with the RETI still to be executed, so that the next line sees this one instruction lead
  // to the song's PC, $4321, from PCH $43 and PCL $21.
  ASSERT_TRUE(apu.runUntilPc(static_cast<std::uint16_t>(stub + kStubReti), 200));
  ASSERT_TRUE(apu.runUntilPc(0x4321, 10));

  const emu::Spc700Regs& r = apu.regs();
  // RETI pulls three bytes, PSW and the two of the PC, so the stub must enter it with SP at $BD
  // for the song to get $C0 back. PSW comes from that frame too, while A, X and Y are loaded by
  // the stub.
  EXPECT_EQ((std::array<int, 5>{r.a, r.x, r.y, r.sp, r.psw}),
            (std::array<int, 5>{0x1A, 0x1B, 0x1C, 0xC0, 0x0B}));
  EXPECT_EQ(apu.peek(0x0000), 0xA0);
  EXPECT_EQ(apu.peek(0x0001), 0xA1);
  EXPECT_EQ(apu.io().control, 0x83);
  EXPECT_EQ(apu.io().dspAddress, 0x2C);
  EXPECT_EQ(apu.dspRegisters()[0x6C], 0x20);
  EXPECT_EQ(apu.dspRegisters()[0x4C], 0x05);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(apu.timer(t).target, 0x10 * (t + 1)) << t;
    EXPECT_EQ(apu.timer(t).enabled, t < 2) << t;
    // Timer 0, the fastest, steps its counter after 16 ticks of 128 cycles, 2048 in all, far more
    // than the runs since the port bytes were written may take.
    EXPECT_EQ(apu.timer(t).counter, 0) << t;
  }
  // A timer's counter has four bits, hence the limit of 15.
  EXPECT_LE(apu.readPort(0), 15) << "port 0 shows the hand-over mark, a timer counter's value";
}

}  // namespace
}  // namespace kantelo
