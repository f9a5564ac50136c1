// The echo clearing's one rule, shared by the upload and the direct start: which byte of a song's
// memory an address stands for, and when the clearing applies.

#include "spc/echo_clear.h"

#include <gtest/gtest.h>

#include <memory>

namespace kantelo {
namespace {

TEST(EchoClear, ABytesPlaceFollowsCONTROLsBootRomBit) {
  auto ram = std::make_unique<std::array<std::uint8_t, 0x10000>>();
  std::array<std::uint8_t, 64> underRom{};
  struct Case {
    std::uint8_t control;
    int address;
    bool underTheRom;
  };
  const Case cases[] = {{0x80, 0xFFC0, true},  {0x80, 0xFFFF, true},  {0x80, 0xFFBF, false},
                        {0x00, 0xFFC0, false}, {0x7F, 0xFFFF, false}, {0x80, 0x0200, false}};
  for (const Case& c : cases) {
    (*ram)[0xF1] = c.control;
    std::uint8_t& byte = songByte(*ram, underRom, c.address);
    EXPECT_EQ(&byte == &underRom[static_cast<std::size_t>(c.address - 0xFFC0) % 64], c.underTheRom)
        << std::hex << c.address << " CONTROL " << int{c.control};
    if (!c.underTheRom) {
      EXPECT_EQ(&byte, &(*ram)[static_cast<std::size_t>(c.address)]);
    }
  }
}

TEST(EchoClear, AppliesByModeAndAutoFollowsTheEchoWrites) {
  EXPECT_TRUE(echoClearApplies(EchoClear::Yes, 0x20));
  EXPECT_FALSE(echoClearApplies(EchoClear::No, 0x00));
  EXPECT_TRUE(echoClearApplies(EchoClear::Auto, 0x00)) << "the DSP writes its echo buffer";
  EXPECT_FALSE(echoClearApplies(EchoClear::Auto, 0x20)) << "the echo writes are off: the bytes are data";
  EXPECT_TRUE(inEchoRegion(0xF000, 0x800, 0xF000));
  EXPECT_FALSE(inEchoRegion(0xF000, 0x800, 0xF800));
}

}  // namespace
}  // namespace kantelo
