// The contents of a file in memory read as the file does: the same tags, image, registers and
// preparation (or the same refusal) for every corpus file, and for a file cut short.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "spc/spc_info.h"
#include "support/platform.h"  // TempDir
#include "support/shared_data.h"

namespace kantelo {
namespace {

std::vector<std::uint8_t> contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expectSame(const SpcInfo& fromFile, const SpcInfo& fromMemory) {
  EXPECT_EQ(fromMemory.song, fromFile.song);
  EXPECT_EQ(fromMemory.game, fromFile.game);
  EXPECT_EQ(fromMemory.artist, fromFile.artist);
  const SpcImage& a = fromFile.image;
  const SpcImage& b = fromMemory.image;
  EXPECT_EQ(std::vector<int>({b.PCL, b.PCH, b.A, b.X, b.Y, b.PSW, b.SP}),
            std::vector<int>({a.PCL, a.PCH, a.A, a.X, a.Y, a.PSW, a.SP}));
  EXPECT_TRUE(b.RAM == a.RAM);
  EXPECT_TRUE(b.ExtraRAM == a.ExtraRAM);
  EXPECT_TRUE(fromMemory.DSPRegs == fromFile.DSPRegs);
  ASSERT_EQ(fromMemory.prepared.has_value(), fromFile.prepared.has_value());
  if (fromFile.prepared) {
    EXPECT_EQ(fromMemory.prepared->StubAddress, fromFile.prepared->StubAddress);
    EXPECT_TRUE(fromMemory.prepared->BootStub == fromFile.prepared->BootStub);
  } else {
    EXPECT_EQ(fromMemory.error->number(), fromFile.error->number());
  }
}

TEST(InMemoryContents, ReadAsTheFileForEveryCorpusFileAndAShortOne) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto files = testing::corpusFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto contents = contentsOf(file);
    expectSame(InspectSPCFile(file, kNoVolumeOverrides), InspectSPCBytes(contents, kNoVolumeOverrides));
  }
  // Cut inside the RAM: the rest reads as zeros, as past the end of a short file.
  testing::TempDir dir;
  auto contents = contentsOf(files.front());
  contents.resize(0x2000);
  const auto path = dir / "short.spc";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
  expectSame(InspectSPCFile(path, kNoVolumeOverrides), InspectSPCBytes(contents, kNoVolumeOverrides));
}

}  // namespace
}  // namespace kantelo
