// Files that are not what they claim: truncated, empty, or with extended tags whose sizes and
// lengths point anywhere. None may crash or read outside a buffer (the sanitizer build checks).
#include <gtest/gtest.h>

#include <random>

#include "spc/spc_info.h"
#include "spc/tag_reader.h"
#include "spc_bytes.h"

namespace kantelo {
namespace {

using testing::Bytes;

// True when text is well-formed UTF-8 (the tags go to JSON and to labels as they are).
bool validUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

TEST(BadInput, TruncatedFilesLoadAsZeros) {
  testing::TempDir dir;
  Bytes full = testing::spcWithFixedTags("Song", "Game", "Artist");
  full[0x2B] = 0xEF;
  for (std::size_t size : {0u, 37u, 0x101FFu}) {
    SCOPED_TRACE(size);
    const auto path = dir.write("cut.spc", Bytes(full.begin(), full.begin() + size));
    const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
    EXPECT_EQ(info.song, size > 0x2E ? "Song" : "");
    // All-zero RAM has a run of $00 at the top, so even an empty file prepares.
    ASSERT_TRUE(info.prepared.has_value());
    EXPECT_EQ(info.prepared->StubAddress, 0xFF73);
  }
}

TEST(BadInput, HostileExtendedTags) {
  testing::TempDir dir;
  std::mt19937 rng(7);
  auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
  };
  const std::int32_t sizes[] = {0, -1, INT32_MIN, INT32_MAX, 1, 3, 4, 5, 0x10000};
  for (int n = 0; n < 300; ++n) {
    Bytes file = testing::spcWithFixedTags("S", "G", "A");
    const std::int32_t size = n < 9 ? sizes[n] : static_cast<std::int32_t>(pick(0, 0xFFFFFFFF));
    testing::appendChunk(file, size, {});
    // Chunk bytes with ids 0-7, any type, lengths up to 0xFFFF, and any text bytes.
    for (std::uint32_t k = pick(0, 64); k > 0; --k)
      file.push_back(static_cast<std::uint8_t>(k % 3 ? pick(0, 7) : pick(0, 255)));
    file.resize(file.size() -
                pick(0, std::min<std::uint32_t>(12, static_cast<std::uint32_t>(file.size() - 0x10200))));
    SCOPED_TRACE(n);
    const auto path = dir.write("hostile.spc", file);
    const SpcFile spc(path);
    for (std::int16_t tagID : {0, 1, 2, 3, 4, 7, 255, -1}) EXPECT_TRUE(validUtf8(GetTag(spc, tagID)));
  }
}

}  // namespace
}  // namespace kantelo
