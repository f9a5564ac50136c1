// The guard of the virtual APU's exactness: the first 10 s of every corpus file, rendered straight
// from its state with the echo region cleared as Auto says, hash for hash against an accurate,
// clock-by-clock reference emulator (corpus/reference_render.tsv, aligned to our first frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "player/recording.h"
#include "support/sha256.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

// Files whose rendering is known to differ from the reference, with the hash ours has today. A
// change of either side shows up here.
const std::map<std::string, std::string> kKnownDifferences = {
    // The reference's approximation, not ours. The song sets up its voices once and then only
    // polls timer 0, adding its count to the byte at $0800 every 4,096 cycles (128 frames);
    // voice 0 plays the RAM from $0200 on as BRR data, counter and all. In frame 3,417 the S-DSP
    // fetches the byte pair $07FF-$0800 (voice 0, block $07FA); the program last stored $0800 at
    // frame 3,376 and stores it next at frame 3,504, so on the chip, whose S-DSP reads RAM at its
    // own clocks within the sample, the byte is the one stored at 3,376 whatever the order of
    // the two within a cycle. The reference instead read the value the program stores at frame
    // 4,016, 599 frames later: the byte as RAM stands at the end of the reference's first
    // 4,096-frame block. It runs the program through a block before its S-DSP, and catches the
    // S-DSP up only where the program touches the S-DSP's registers, which this song does not
    // after its start. With that one read given the later value, our rendering is the
    // reference's hash for hash (DerpPc2000IsOursWithTheReferencesLateRead below): 978 frames
    // differ, from 3,427 to 4,574, where the error spreads through the BRR filter and the
    // Gaussian taps, at 45.9 dB.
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

std::string hashOf(const std::vector<std::int16_t>& stereo) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(stereo.size() * 2);
  for (std::int16_t s : stereo) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return kantelo::testing::sha256Hex(bytes);
}

constexpr double kSeconds = 10.0;
constexpr std::size_t kFrames = 320000;

std::vector<std::int16_t> render(const std::filesystem::path& file) {
  player::RenderOptions options;
  options.seconds = kSeconds;
  options.echoClear = kEchoClearAuto;
  options.direct = true;
  return player::renderSong(file, options);
}

// Where two renderings part, and by how much: the signal is a's.
struct Difference {
  std::size_t frames = 0;           // frames that differ in either channel
  std::size_t first = 0, last = 0;  // the first and last of them
  double snrDb = 0;                 // a's energy over the difference's, both channels
};

Difference compare(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  Difference d;
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const double x = a[i], e = x - b[i];
    signal += x * x;
    noise += e * e;
    if (e != 0 && (d.frames == 0 || d.last != i / 2)) {
      if (d.frames++ == 0) d.first = i / 2;
      d.last = i / 2;
    }
  }
  d.snrDb = noise > 0 ? 10 * std::log10(signal / noise) : std::numeric_limits<double>::infinity();
  return d;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReferenceRender, EveryCorpusFileMatchesTheAccurateReference) {
  KANTELO_REQUIRE_SHARED("corpus/reference_render.tsv");
  const std::vector<Row> rows = referenceRows();
  ASSERT_GE(rows.size(), 38u);
  int identical = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string ours = hashOf(render(kantelo::testing::corpusDir() / row.file));
    const auto known = kKnownDifferences.find(row.file);
    if (known == kKnownDifferences.end()) {
      // The reference's samples are not at hand, only their hash: where the two part cannot be
      // told from here. Render both sides with kantelo-cli render --direct --echo-clear auto.
      EXPECT_EQ(ours, row.sha256) << "differs from the reference";
      identical += ours == row.sha256;
    } else {
      EXPECT_NE(ours, row.sha256) << "now identical: take it off the list of known differences";
      EXPECT_EQ(ours, known->second) << "our rendering changed";
    }
  }
  EXPECT_EQ(identical, static_cast<int>(rows.size() - kKnownDifferences.size()));
}

// The derp_pc2000 entry above, shown: our rendering with the S-DSP's one read of $0800 in frame
// 3,417 given the byte as RAM holds it at the end of frame 4,091 (the reference's frame 4,095,
// 4 frames behind ours) is the reference's rendering.
TEST(ReferenceRender, DerpPc2000IsOursWithTheReferencesLateRead) {
  KANTELO_REQUIRE_SHARED("corpus/reference_render.tsv");
  const std::string name = "snestracker__derp_pc2000.spc";
  const std::filesystem::path file = kantelo::testing::corpusDir() / name;
  std::string reference;
  for (const Row& row : referenceRows())
    if (row.file == name) reference = row.sha256;
  ASSERT_FALSE(reference.empty());
  const std::vector<std::uint8_t> bytes = readBytes(file);
  constexpr std::uint16_t kCounter = 0x0800;
  constexpr std::size_t kReadFrame = 3417, kBlockEnd = 4092;

  // Our own run up to the end of the reference's block, for the value the program has stored by
  // then, and to check where voice 0 reads in frame 3,417.
  std::uint8_t late = 0, atRead = 0;
  {
    Apu apu;
    player::putFileState(apu, bytes, kEchoClearAuto);
    apu.run(kReadFrame * kCyclesPerSample);
    apu.syncDsp();
    atRead = apu.ram()[kCounter];
    const Dsp::Voice& v = apu.dsp().voice(0);
    EXPECT_EQ(v.brrAddress, 0x07FA) << "voice 0 is not in the block that holds $0800";
    EXPECT_EQ(v.brrAddress + v.brrOffset + 1, kCounter)
        << "voice 0 is not at the byte pair that ends at $0800";
    apu.run((kBlockEnd - kReadFrame) * kCyclesPerSample);  // runs add up exactly
    late = apu.ram()[kCounter];
  }
  EXPECT_NE(late, atRead);

  Apu apu;
  player::putFileState(apu, bytes, kEchoClearAuto);
  std::vector<std::int16_t> theirs(kFrames * 2);
  apu.setOutput(theirs.data(), kFrames);
  const std::uint64_t start = apu.cycles();
  int step = 0;
  std::uint8_t held = 0;
  apu.setInstructionHook([&](const Apu& a) {
    const std::uint64_t frame = (a.cycles() - start) / kCyclesPerSample;
    if (step == 0 && frame >= kReadFrame) {
      apu.syncDsp();
      held = apu.ram()[kCounter];
      apu.ram()[kCounter] = late;
      ++step;
    } else if (step == 1 && frame > kReadFrame) {
      apu.syncDsp();
      apu.ram()[kCounter] = held;
      ++step;
    }
  });
  apu.run(kFrames * kCyclesPerSample);
  ASSERT_EQ(apu.outputFrames(), kFrames);
  EXPECT_EQ(held, atRead) << "the program stored $0800 during frame 3,417";
  EXPECT_EQ(hashOf(theirs), reference);

  const std::vector<std::int16_t> ours = render(file);
  EXPECT_EQ(hashOf(ours), kKnownDifferences.at(name));
  const Difference d = compare(theirs, ours);
  EXPECT_EQ(d.first, 3427u);
  EXPECT_EQ(d.last, 4574u);
  EXPECT_EQ(d.frames, 978u);
  EXPECT_NEAR(d.snrDb, 45.9, 0.05);
  std::printf("derp_pc2000 against the reference: %zu frames differ, from %zu to %zu, SNR %.2f dB\n",
              d.frames, d.first, d.last, d.snrDb);
}

}  // namespace
}  // namespace kantelo::emu
