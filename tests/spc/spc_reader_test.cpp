// The file reader: what lands where, in which order, and what short, missing or odd files give.
#include "spc/spc_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/error.h"
#include "spc/spc_file.h"
#include "spc_bytes.h"

namespace kantelo {
namespace {

using testing::Bytes;

// Records every tag with the DSP register 0 it saw, to show the tags come before the reading.
class Captions : public TagCaptions {
 public:
  explicit Captions(const std::array<std::uint8_t, 128>& dsp) : dsp_(dsp) {}
  void setTag(TagLabel label, const std::string& tag) override { calls.push_back({label, tag, dsp_[0]}); }
  struct Call {
    TagLabel label;
    std::string caption;
    std::uint8_t dspSeen;
  };
  std::vector<Call> calls;

 private:
  const std::array<std::uint8_t, 128>& dsp_;
};

// A full file with extended tag in which every byte tells its offset, so any misplaced read shows.
Bytes patternFile() {
  Bytes bytes(0x10200);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + 1);
  const std::string song = "Song";
  std::fill(&bytes[0x2E], &bytes[0x4E], 0);
  std::copy(song.begin(), song.end(), &bytes[0x2E]);
  std::fill(&bytes[0x4E], &bytes[0xB1], 0);
  std::fill(&bytes[0xB1], &bytes[0xD1], 0);
  testing::appendChunk(bytes, 8, {testing::xid6Item(3, 1, 4, "Art")});
  return bytes;
}

TEST(SpcReader, CaptionsFirstThenEveryField) {
  testing::TempDir dir;
  const Bytes bytes = patternFile();
  const auto path = dir.write("full.spc", bytes);
  std::array<std::uint8_t, 128> dsp;
  dsp.fill(0xEE);
  Captions captions(dsp);
  SpcImage image;
  ReadSPCFile(path, captions, image, dsp);

  ASSERT_EQ(captions.calls.size(), 3u);
  const TagLabel order[] = {TagLabel::Song, TagLabel::Game, TagLabel::Artist};
  const char* texts[] = {"Song", "", "Art"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(captions.calls[i].label, order[i]);
    EXPECT_EQ(captions.calls[i].caption, texts[i]);
    EXPECT_EQ(captions.calls[i].dspSeen, 0xEE);
  }
  const std::uint8_t registers[] = {image.PCL, image.PCH, image.A, image.X, image.Y, image.PSW, image.SP};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(registers[i], bytes[0x25 + i]) << i;
  EXPECT_TRUE(std::equal(image.RAM.begin(), image.RAM.end(), &bytes[0x100]));
  EXPECT_TRUE(std::equal(dsp.begin(), dsp.end(), &bytes[0x10100]));
  EXPECT_TRUE(std::equal(image.ExtraRAM.begin(), image.ExtraRAM.end(), &bytes[0x101C0]));
}

// Each prefix of the full file: the image reads zeros past the end, the DSP registers keep what the
// file does not replace. The image starts dirty, as one reused from an earlier load would be.
TEST(SpcReader, ShortFilesReadAsZerosAndKeepDspRegisters) {
  testing::TempDir dir;
  const Bytes full = patternFile();
  for (std::size_t size : {0u, 37u, 0x2Bu, 0x2Cu, 0x164u, 0x10100u, 0x10140u, 0x101C0u, 0x101E0u, 0x101FFu}) {
    SCOPED_TRACE(size);
    const auto path = dir.write("short.spc", Bytes(full.begin(), full.begin() + size));
    std::array<std::uint8_t, 128> dsp;
    dsp.fill(0xEE);
    Captions captions(dsp);
    SpcImage image;
    image.SP = image.PCL = 0x55;
    image.RAM.fill(0x55);
    image.ExtraRAM.fill(0x55);
    ReadSPCFile(path, captions, image, dsp);
    auto fileOrZero = [&](std::size_t offset) { return offset < size ? full[offset] : std::uint8_t{0}; };
    EXPECT_EQ(image.PCL, fileOrZero(0x25));
    EXPECT_EQ(image.SP, fileOrZero(0x2B));
    for (std::size_t a = 0; a < image.RAM.size(); ++a) ASSERT_EQ(image.RAM[a], fileOrZero(0x100 + a)) << a;
    for (std::size_t r = 0; r < dsp.size(); ++r)
      ASSERT_EQ(dsp[r], 0x10100 + r < size ? full[0x10100 + r] : 0xEE) << r;
    for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(image.ExtraRAM[i], fileOrZero(0x101C0 + i)) << i;
  }
}

TEST(SpcReader, MissingFileIsNotFoundAndNotCreated) {
  testing::TempDir dir;
  const auto path = dir.path() / "absent.spc";
  std::array<std::uint8_t, 128> dsp;
  dsp.fill(0xEE);
  Captions captions(dsp);
  SpcImage image;
  try {
    ReadSPCFile(path, captions, image, dsp);
    FAIL() << "no error";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.description(), "File not found");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(captions.calls.empty());
  EXPECT_EQ(dsp[0], 0xEE);
}

TEST(SpcReader, FolderIsAnOpenFailure) {
  testing::TempDir dir;
  std::array<std::uint8_t, 128> dsp{};
  Captions captions(dsp);
  SpcImage image;
  try {
    ReadSPCFile(dir.path(), captions, image, dsp);
    FAIL() << "no error";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrPathFileAccess);
  }
  EXPECT_TRUE(captions.calls.empty());
}

}  // namespace
}  // namespace kantelo
