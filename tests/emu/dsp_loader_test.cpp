// The DSP loader's listing against the embedded bytes. The loader's run through the boot ROM is in
// boot_rom_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emu/boot_rom.h"
#include "resources/resources.h"
#include "spc/boot_stub.h"
#include "support/listing.h"

namespace kantelo {
namespace {

TEST(DspLoaderListing, BytesMatchTheAnnotatedListingAndItEndsInTheBootRom) {
  const testing::Listing listing = testing::readListing("resources/dsp_loader.asm");
  ASSERT_FALSE(listing.lines.empty());
  EXPECT_EQ(listing.lines.front().address, 0x0002) << "where InitSPC700 opens the transfer";
  const auto embedded = resource("DSP");
  EXPECT_EQ(embedded.size(), kDspLoaderLength);
  EXPECT_EQ(listing.bytes(), std::vector<std::uint8_t>(embedded.begin(), embedded.end()));
  EXPECT_TRUE(testing::expectInstructionsAsWritten(listing).empty()) << "nothing in it is patched";

  // It ends with a relative branch to the boot ROM's ready entry, which it reaches from this address only.
  const testing::ListingLine& last = listing.lines.back();
  ASSERT_EQ(last.bytes.size(), 2u);
  EXPECT_EQ(last.bytes[0], 0x2F) << "BRA";
  EXPECT_EQ(static_cast<std::uint16_t>(last.address + 2 + static_cast<std::int8_t>(last.bytes[1])),
            emu::kBootRomReadyEntry);
}

}  // namespace
}  // namespace kantelo
