// The guard of the virtual APU's exactness: the first 10 s of every corpus file, rendered straight
// from its state with the echo region cleared as Auto says, hash for hash against an accurate,
// clock-by-clock reference emulator (corpus/reference_render.tsv, aligned to our first frame).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "player/recording.h"
#include "support/sha256.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

// Files whose rendering is known to differ from the reference, with the hash ours has today. A
// change of either side shows up here.
const std::map<std::string, std::string> kKnownDifferences = {
    // About 1,000 frames between frames 3,427 and 4,574 differ, where the song's program and the
    // S-DSP touch the same RAM; which of the two is right there is still open.
    {"snestracker__derp_pc2000.spc", "f89d237f306a3002eea05a71d29d2121940d277352fda88e4de8f36e032480b8"},
};

struct Row {
  std::string file;
  std::string sha256;
};

std::vector<Row> referenceRows() {
  std::ifstream in(kantelo::testing::corpusDir() / "reference_render.tsv");
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Row row;
    std::string frames;
    if (std::getline(fields, row.file, '\t') && std::getline(fields, frames, '\t') &&
        std::getline(fields, row.sha256, '\t'))
      rows.push_back(row);
  }
  return rows;
}

std::string renderHash(const std::filesystem::path& file) {
  player::RenderOptions options;
  options.seconds = 10.0;
  options.echoClear = kEchoClearAuto;
  options.direct = true;
  const std::vector<std::int16_t> stereo = player::renderSong(file, options);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(stereo.size() * 2);
  for (std::int16_t s : stereo) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return kantelo::testing::sha256Hex(bytes);
}

TEST(ReferenceRender, EveryCorpusFileMatchesTheAccurateReference) {
  KANTELO_REQUIRE_SHARED("corpus/reference_render.tsv");
  const std::vector<Row> rows = referenceRows();
  ASSERT_GE(rows.size(), 38u);
  int identical = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string ours = renderHash(kantelo::testing::corpusDir() / row.file);
    const auto known = kKnownDifferences.find(row.file);
    if (known == kKnownDifferences.end()) {
      EXPECT_EQ(ours, row.sha256) << "differs from the reference";
      identical += ours == row.sha256;
    } else {
      EXPECT_NE(ours, row.sha256) << "now identical: take it off the list of known differences";
      EXPECT_EQ(ours, known->second) << "our rendering changed";
    }
  }
  EXPECT_EQ(identical, static_cast<int>(rows.size() - kKnownDifferences.size()));
}

}  // namespace
}  // namespace kantelo::emu
