// Image preparation: where the stub goes, the return frame, the held-back DSP registers, the
// volume overrides and the two failures.
#include "spc/prepare_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"
#include "resources/resources.h"
#include "spc/free_run.h"

namespace kantelo {
namespace {

using Dsp = std::array<std::uint8_t, 128>;

// No two neighbours equal, so there is no free run until a case makes one.
std::unique_ptr<SpcImage> imageWithoutRuns() {
  // Each byte is the low byte of its address. The image holds 64 KB of RAM and so lives on the
  // heap.
  auto image = std::make_unique<SpcImage>();
  for (std::size_t a = 0; a < image->RAM.size(); ++a) image->RAM[a] = static_cast<std::uint8_t>(a);
  // Puts the return frame at $01ED-$01EF, clear of the runs that the placement cases plant.
  image->SP = 0xEF;
  return image;
}

// Does no clipping: from + length must not pass 65536.
void fill(SpcImage& image, int from, int length, std::uint8_t value) {
  std::fill_n(image.RAM.begin() + from, length, value);
}

// One placement case: setup changes a run-free image and zeroed DSP registers, and the outcome is
// either a stub address or a refusal. The echo size is checked both ways.
struct PlaceCase {
  const char* name;
  std::function<void(SpcImage&, Dsp&)> setup;
  std::optional<std::int32_t> stubAddress;  // none: the load stops with "insufficient ram"
  std::int32_t echoSize;
};

// In the first case the run covers $1000-$10C7, and its top 77 bytes start at $10C8 - 77 = $107B.
const PlaceCase kPlaceCases[] = {
    {"200 bytes of $FF: the top 77", [](SpcImage& im, Dsp&) { fill(im, 0x1000, 200, 0xFF); }, 0x107B, 4},
    {"76 bytes of one value under 76 of another is no run",
     [](SpcImage& im, Dsp&) {
       // $204C is $2000 + 76, so the blocks touch: 152 filled bytes, but neither value reaches 77
       // in a row.
       fill(im, 0x2000, 76, 0x11);
       fill(im, 0x204C, 76, 0x22);
     },
     std::nullopt, 4},
    {"a count never carries from one fill value's pass to the next",
     [](SpcImage& im, Dsp&) {
       // 45 bytes at the bottom of the search range and 32 at its top add up to exactly 77, so a
       // counter not reset between passes would report a run here.
       fill(im, 0x0100, 45, 0x05);
       fill(im, 0xFFA0, 32, 0x04);
     },
     std::nullopt, 4},
    {"the byte below the echo region can end a run",
     [](SpcImage& im, Dsp& dsp) {
       // Register $6D is the page of the echo buffer and $7D its length in steps of 2048, so this
       // one covers $4000-$47FF.
       dsp[0x6D] = 0x40, dsp[0x7D] = 1;
       fill(im, 0x4000 - 77, 77, 0x99);
     },
     0x4000 - 77, 2048},
    {"the byte after the echo region can start a run",
     [](SpcImage& im, Dsp& dsp) {
       dsp[0x6D] = 0x40, dsp[0x7D] = 1;
       fill(im, 0x4800, 77, 0x99);
     },
     0x4800, 2048},
    {"a run reaching into the echo region is none; the echo buffer takes the stub",
     [](SpcImage& im, Dsp& dsp) {
       dsp[0x6D] = 0x40, dsp[0x7D] = 1;
       // Each run has one byte inside the buffer and 76 outside, one short of what the stub needs.
       // With no run left, the buffer itself is used from its start.
       fill(im, 0x4000 - 76, 77, 0x99);
       fill(im, 0x47FF, 77, 0x98);
     },
     0x4000, 2048},
    {"EDL 0 guards 4 bytes: a run right after them counts",
     [](SpcImage& im, Dsp& dsp) {
       dsp[0x6D] = 0x40;
       // 81 bytes are the 4 guarded ones plus the 77 the stub needs.
       fill(im, 0x4000, 81, 0x77);
     },
     0x4004, 4},
    {"EDL 0 and no run stops the load", [](SpcImage&, Dsp& dsp) { dsp[0x6D] = 0x40; }, std::nullopt, 4},
    {"EDL 1 and no run: the start of the echo buffer",
     [](SpcImage&, Dsp& dsp) {
       dsp[0x6D] = 0x40;
       dsp[0x7D] = 1;
     },
     0x4000, 2048},
    {"only EDL's low four bits count: $4E is 14 x 2048",
     [](SpcImage& im, Dsp& dsp) {
       // $4E masked to four bits is 14. Taken whole it would be 78 x 2048 bytes, which would cover
       // the run at $D000 and hide it.
       dsp[0x6D] = 0x60, dsp[0x7D] = 0x4E;
       fill(im, 0xD000, 77, 0x42);  // just past the real buffer $6000-$CFFF
     },
     0xD000, 14 * 2048},
    {"EDL $10 is EDL 0: 4 bytes, no room", [](SpcImage&, Dsp& dsp) { dsp[0x7D] = 0x10; }, std::nullopt, 4},
    {"an echo buffer running past $FFFF",
     [](SpcImage& im, Dsp& dsp) {
       // The buffer would end at $17000, beyond the 64 KB; the run just below its start must still
       // be found.
       dsp[0x6D] = 0xF8, dsp[0x7D] = 0x0F;
       fill(im, 0xF800 - 77, 77, 0x21);
     },
     0xF800 - 77, 15 * 2048},
    {"the IPL area and page 0 are never used",
     [](SpcImage& im, Dsp&) {
       fill(im, 0xFFC0, 64, 0xFF);
       // Page 0 alone offers 256 equal bytes, but the search covers $0100 to $FFBF.
       fill(im, 0x0000, 256, 0xFF);
     },
     std::nullopt, 4},
};

TEST(PrepareImage, StubPlacement) {
  for (const PlaceCase& c : kPlaceCases) {
    SCOPED_TRACE(c.name);
    auto image = imageWithoutRuns();
    Dsp dsp{};
    c.setup(*image, dsp);
    if (c.stubAddress) {
      const PreparedImage p = PrepareImage(*image, dsp, kNoVolumeOverrides);
      EXPECT_EQ(p.StubAddress, *c.stubAddress);
      EXPECT_EQ(p.EchoSize, c.echoSize);
      EXPECT_EQ(p.EchoStart, dsp[0x6D] * 256);
      // The stub must really be in the image's RAM at the reported address, not merely in the
      // result.
      EXPECT_TRUE(
          std::equal(p.BootStub.begin(), p.BootStub.begin() + kStubLength, &image->RAM[p.StubAddress]));
    } else {
      // A refused load returns no result to read the size from, so it is computed from the
      // registers directly.
      EXPECT_EQ(EchoSizeOf(dsp), c.echoSize);
      try {
        PrepareImage(*image, dsp, kNoVolumeOverrides);
        ADD_FAILURE() << "no error";
      } catch (const KanteloError& e) {
        EXPECT_EQ(e.number(), kErrLoad);
        EXPECT_EQ(e.description(), "This spc file does not have sufficient ram to be loaded");
      }
    }
  }
}

// The frame holds PCH at SP, PCL at SP - 1 and PSW at SP - 2. The stub's own SP is SP - 3 modulo
// 256, so popping the three bytes restores the song's value: $EF gives $EC and $02 gives $FF.
struct FrameCase {
  std::uint8_t sp;
  std::uint16_t pch, pcl, psw;  // where the three bytes go
  std::uint8_t stubSP;          // stub byte 68
};

// SP >= 3 pushes below SP as the song's own code would; below 3 the frame wraps within page 1.
const FrameCase kFrames[] = {
    {0xEF, 0x01EF, 0x01EE, 0x01ED, 0xEC}, {0x03, 0x0103, 0x0102, 0x0101, 0x00},
    {0x02, 0x0102, 0x0101, 0x0100, 0xFF}, {0x01, 0x0101, 0x0100, 0x01FF, 0xFE},
    {0x00, 0x0100, 0x01FF, 0x01FE, 0xFD}, {0xFF, 0x01FF, 0x01FE, 0x01FD, 0xFC},
};

TEST(PrepareImage, ReturnFrameOnTheSongsStack) {
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(int{c.sp});
    auto image = imageWithoutRuns();
    fill(*image, 0x3000, 77, 0xAB);
    image->SP = c.sp;
    image->PCH = 0x12, image->PCL = 0x34, image->PSW = 0x02;
    // Copied after the run is planted and before the preparation, so any difference found below
    // comes from PrepareImage.
    const auto before = image->RAM;
    Dsp dsp{};
    const PreparedImage p = PrepareImage(*image, dsp, kNoVolumeOverrides);
    EXPECT_EQ(p.BootStub[68], c.stubSP);
    EXPECT_EQ(image->RAM[c.pch], 0x12);
    EXPECT_EQ(image->RAM[c.pcl], 0x34);
    EXPECT_EQ(image->RAM[c.psw], 0x02);
    // Nothing else of the image changes but the stub's bytes.
    for (int a = 0; a < 65536; ++a) {
      const bool frame = a == c.pch || a == c.pcl || a == c.psw;
      const bool stub = a >= p.StubAddress && a < p.StubAddress + kStubLength;
      if (!frame && !stub) {
        ASSERT_EQ(image->RAM[a], before[a]) << a;
      }
    }
  }
}

// Gives the snapshot recognisable values and checks all 80 bytes of the stub, patched or not,
// against the template.
TEST(PrepareImage, PatchesEveryByteFromTheSnapshot) {
  auto image = imageWithoutRuns();
  fill(*image, 0x3000, 77, 0xAB);
  const std::pair<int, std::uint8_t> ram[] = {{0x00, 0xA0}, {0x01, 0xA1}, {0xF1, 0xB1}, {0xF2, 0xB2},
                                              {0xF4, 0xC4}, {0xF5, 0xC5}, {0xF6, 0xC6}, {0xF7, 0xC7},
                                              {0xFA, 0xDA}, {0xFB, 0xDB}, {0xFC, 0xDC}};
  for (auto [address, value] : ram) image->RAM[address] = value;
  image->A = 0x1A, image->X = 0x1B, image->Y = 0x1C, image->SP = 0x80;
  Dsp dsp;
  for (std::size_t r = 0; r < dsp.size(); ++r) dsp[r] = static_cast<std::uint8_t>(r + 0x40);
  // PrepareImage changes the registers in place, so the file's values are kept here. The stub
  // carries the original $6C and $4C, while the array to be loaded gets $60 and $00 in their
  // place.
  const Dsp file = dsp;

  const PreparedImage p = PrepareImage(*image, dsp, kNoVolumeOverrides);

  std::array<int, 80> want;
  const auto boot = resource("BOOT");
  ASSERT_EQ(boot.size(), 80u);
  std::copy(boot.begin(), boot.end(), want.begin());
  // Pairs of stub index and expected byte. SP $80 appears at index 68 as $7D, three lower because
  // of the return frame.
  const std::pair<int, int> patched[] = {
      {1, 0xA0},  {4, 0xA1},  {7, 0xDC},  {10, 0xDB}, {13, 0xDA},       {16, 0x81},
      {25, 0xC4}, {31, 0xC5}, {37, 0xC6}, {43, 0xC7}, {56, file[0x6C]}, {62, file[0x4C]},
      {65, 0xB2}, {68, 0x7D}, {71, 0x1A}, {73, 0x1C}, {75, 0x1B}};
  // CONTROL without its port-clearing bits ($B1 less $30): the stub must wait for the host.
  for (auto [index, value] : patched) want[index] = value;
  for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(p.BootStub[i], want[i]) << i;

  const auto loader = resource("DSP");
  EXPECT_TRUE(std::equal(loader.begin(), loader.end(), p.DspLoader.begin(), p.DspLoader.end()));
  EXPECT_EQ(p.SavedPorts, (std::array<std::uint8_t, 4>{0xC4, 0xC5, 0xC6, 0xC7}));
  for (std::size_t r = 0; r < dsp.size(); ++r)
    EXPECT_EQ(dsp[r], r == 0x6C ? 0x60 : r == 0x4C ? 0x00 : file[r]) << r;
}

TEST(PrepareImage, VolumeOverrides) {
  struct Case {
    VolumeSliders sliders;
    std::array<std::uint8_t, 4> registers;  // $0C $1C $2C $3C afterwards
  };
  // A slider of -1 keeps the file's value, whereas 0 is an override like any other: the last row
  // turns $22 into $00.
  const Case cases[] = {
      {{-1, -1, -1, -1}, {0x11, 0x22, 0x33, 0x44}},
      {{0, 127, 128, -1}, {0x00, 0x7F, 0x80, 0x44}},
      {{-1, 0, -1, 5}, {0x11, 0x00, 0x33, 0x05}},
  };
  for (const Case& c : cases) {
    auto image = imageWithoutRuns();
    fill(*image, 0x3000, 77, 0xAB);
    Dsp dsp{};
    dsp[0x0C] = 0x11, dsp[0x1C] = 0x22, dsp[0x2C] = 0x33, dsp[0x3C] = 0x44;
    PrepareImage(*image, dsp, c.sliders);
    EXPECT_EQ((std::array{dsp[0x0C], dsp[0x1C], dsp[0x2C], dsp[0x3C]}), c.registers);
  }
}

// Get Vol after a failed load shows that file's volumes: the registers are prepared before the error.
TEST(PrepareImage, FailedLoadLeavesDspRegistersPrepared) {
  auto image = imageWithoutRuns();
  Dsp dsp{};
  dsp[0x0C] = 0x11, dsp[0x6C] = 0xE0, dsp[0x4C] = 0x0F;
  // There is no free run, and the zero length in $7D guards just 4 bytes, so the stub has nowhere
  // to go.
  EXPECT_THROW(PrepareImage(*image, dsp, {-1, 100, -1, -1}), KanteloError);
  EXPECT_EQ(dsp[0x0C], 0x11);
  EXPECT_EQ(dsp[0x1C], 100);
  EXPECT_EQ(dsp[0x6C], 0x60);
  EXPECT_EQ(dsp[0x4C], 0x00);
}

TEST(PrepareImage, SliderValueThatIsNoByteOverflows) {
  auto image = imageWithoutRuns();
  Dsp dsp{};
  // 256 is one more than a byte can hold, and -2 is one below the -1 that means no override.
  for (int bad : {256, -2}) {
    try {
      PrepareImage(*image, dsp, {-1, -1, bad, -1});
      ADD_FAILURE() << bad;
    } catch (const KanteloError& e) {
      // This image has no free run either, so an overflow error instead of the load error shows
      // that the sliders are applied before a place is sought.
      EXPECT_EQ(e.number(), kErrOverflow);
    }
  }
}

}  // namespace
}  // namespace kantelo
