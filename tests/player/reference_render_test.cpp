// The guard of the virtual APU's exactness: the first 10 s of every corpus file, rendered straight
// from its state with the echo region cleared as Auto says, hash for hash against an accurate,
// clock-by-clock reference emulator (corpus/reference_render.tsv, aligned to our first frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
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
    // voice 0 plays the RAM from $0200 on as BRR data, counter and all. The S-DSP reads RAM at
    // fixed clocks of its 32-clock sample, interleaved with the CPU's accesses: in frame 3,417
    // it fetches the byte pair $07FF-$0800 (voice 0, block $07FA, at the clocks of V3 and V4).
    // The program stored $0800 last at frame 3,376 and stores it next at frame 3,504, so on the
    // chip the fetch sees the value stored at 3,376, with no question of which of the two comes
    // first within a cycle. The reference read the value the program stores at frame 4,016,
    // 599 frames after the fetch, and which RAM holds up to frame 4,144: the byte as it stands
    // at the end of the reference's first 4,096-frame block (its frame 4,095 is our 4,091).
    // That fits a reference that runs the program through a block ahead of its S-DSP and brings
    // the S-DSP up to date only where the program touches the S-DSP's registers, which this song
    // does not after its start. With that one fetch given the later value, our rendering is the
    // reference's, hash for hash (DerpPc2000IsOursWithTheReferencesLateRead below): 978 frames
    // differ, from 3,427 to 4,574, the error carried on by the BRR decoder's prediction filter,
    // at 45.9 dB.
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
  options.echoClear = EchoClear::Auto;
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

// derp_pc2000 as the reference renders it (see its entry in kKnownDifferences): the S-DSP's one read
// of $0800 in frame 3,417 given the byte as RAM holds it at the end of frame 4,091, the
// reference's frame 4,095 (4 frames behind ours), the last of its first 4,096-frame block.
constexpr std::uint16_t kDerpCounter = 0x0800;
constexpr std::size_t kDerpReadFrame = 3417, kDerpBlockEnd = 4092;

struct DerpRead {
  std::uint8_t atRead = 0;     // $0800 as it stands when the S-DSP reads it
  std::uint8_t late = 0;       // $0800 at the end of the reference's block
  int block = 0, pairEnd = 0;  // voice 0's BRR block then, and the last byte of its next pair
};

DerpRead derpRead(const std::vector<std::uint8_t>& bytes) {
  DerpRead r;
  Apu apu;
  player::putFileState(apu, bytes, EchoClear::Auto);
  apu.run(kDerpReadFrame * kCyclesPerSample);
  apu.syncDsp();
  r.atRead = apu.ram()[kDerpCounter];
  const Dsp::Voice& v = apu.dsp().voice(0);
  r.block = v.brrAddress;
  r.pairEnd = v.brrAddress + v.brrOffset + 1;
  apu.run((kDerpBlockEnd - kDerpReadFrame) * kCyclesPerSample);  // runs add up exactly
  r.late = apu.ram()[kDerpCounter];
  return r;
}

// Our rendering with $0800 reading late through frame 3,417; held: $0800 as the program left it.
std::vector<std::int16_t> renderDerpWithRead(const std::vector<std::uint8_t>& bytes, std::uint8_t late,
                                             std::uint8_t* held) {
  Apu apu;
  player::putFileState(apu, bytes, EchoClear::Auto);
  std::vector<std::int16_t> out(kFrames * 2);
  apu.setOutput(out.data(), kFrames);
  const std::uint64_t start = apu.cycles();
  int step = 0;
  apu.setInstructionHook([&](const Apu& a) {
    const std::uint64_t frame = (a.cycles() - start) / kCyclesPerSample;
    if (step == 0 && frame >= kDerpReadFrame) {
      apu.syncDsp();
      *held = apu.ram()[kDerpCounter];
      apu.ram()[kDerpCounter] = late;
      ++step;
    } else if (step == 1 && frame > kDerpReadFrame) {
      apu.syncDsp();
      apu.ram()[kDerpCounter] = *held;
      ++step;
    }
  });
  apu.run(kFrames * kCyclesPerSample);
  EXPECT_EQ(apu.outputFrames(), kFrames);
  return out;
}

// The reference's rendering block by block, for telling where a rendering parts from it when its
// hash no longer matches: reference_blocks.tsv, made by this test from our renderings where they
// match the reference's hash (and from derp_pc2000 as the reference renders it) when
// KANTELO_WRITE_REFERENCE_BLOCKS names the file to write. Each block's hash is the first 8 hex
// digits of the SHA-256 of its 3,200 frames (0.1 s).
constexpr std::size_t kBlockFrames = 3200;

std::filesystem::path blockTablePath() {
  return std::filesystem::path(KANTELO_SOURCE_DIR) / "tests" / "player" / "reference_blocks.tsv";
}

std::vector<std::string> blockHashes(const std::vector<std::int16_t>& stereo) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + kBlockFrames * 2 <= stereo.size(); at += kBlockFrames * 2)
    out.push_back(hashOf({stereo.begin() + static_cast<std::ptrdiff_t>(at),
                          stereo.begin() + static_cast<std::ptrdiff_t>(at + kBlockFrames * 2)})
                      .substr(0, 8));
  return out;
}

std::map<std::string, std::vector<std::string>> readBlockTable() {
  std::map<std::string, std::vector<std::string>> table;
  std::ifstream in(blockTablePath());
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string file, hash;
    if (!std::getline(fields, file, '\t')) continue;
    while (std::getline(fields, hash, ',')) table[file].push_back(hash);
  }
  return table;
}

// Where ours parts from the reference's blocks, as far as blocks can tell.
std::string whereBlocksPart(const std::vector<std::string>& reference, const std::vector<std::string>& ours) {
  std::size_t first = 0, count = 0;
  for (std::size_t b = 0; b < std::min(reference.size(), ours.size()); ++b)
    if (reference[b] != ours[b] && count++ == 0) first = b;
  if (count == 0) return "every 0.1 s block matches the reference's: its hash list is stale";
  return "first differing frame within " + std::to_string(first * kBlockFrames) + "-" +
         std::to_string((first + 1) * kBlockFrames - 1) + ", " + std::to_string(count) + " of " +
         std::to_string(ours.size()) +
         " 0.1 s blocks differ (the reference's samples are not at hand for an SNR)";
}

TEST(ReferenceRender, EveryCorpusFileMatchesTheAccurateReference) {
  KANTELO_REQUIRE_SHARED("corpus/reference_render.tsv");
  const std::vector<Row> rows = referenceRows();
  ASSERT_GE(rows.size(), 38u);
  const auto blocks = readBlockTable();
  EXPECT_EQ(blocks.size(), rows.size()) << "reference_blocks.tsv lacks files: write it anew";
  std::map<std::string, std::vector<std::string>> verified;  // for writing the table anew
  int identical = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::vector<std::int16_t> pcm = render(kantelo::testing::corpusDir() / row.file);
    const std::string ours = hashOf(pcm);
    const auto known = kKnownDifferences.find(row.file);
    const auto reference = blocks.find(row.file);
    if (known == kKnownDifferences.end()) {
      std::string where = "no block hashes for it";
      if (ours != row.sha256 && reference != blocks.end())
        where = whereBlocksPart(reference->second, blockHashes(pcm));
      EXPECT_EQ(ours, row.sha256) << "differs from the reference: " << where;
      if (ours == row.sha256) {
        ++identical;
        verified[row.file] = blockHashes(pcm);
        if (reference != blocks.end()) {
          EXPECT_EQ(reference->second, verified[row.file]) << "stale block hashes";
        }
      }
    } else {
      EXPECT_NE(ours, row.sha256) << "now identical: take it off the list of known differences";
      EXPECT_EQ(ours, known->second) << "our rendering changed";
    }
  }
  EXPECT_EQ(identical, static_cast<int>(rows.size() - kKnownDifferences.size()));

  if (const char* path = std::getenv("KANTELO_WRITE_REFERENCE_BLOCKS")) {
    const std::string derp = "snestracker__derp_pc2000.spc";
    const std::vector<std::uint8_t> bytes = readBytes(kantelo::testing::corpusDir() / derp);
    std::uint8_t held = 0;
    const std::vector<std::int16_t> theirs = renderDerpWithRead(bytes, derpRead(bytes).late, &held);
    for (const Row& row : rows)
      if (row.file == derp && hashOf(theirs) == row.sha256) verified[derp] = blockHashes(theirs);
    std::ofstream out(path);
    out << "file\tthe reference's rendering in 0.1 s blocks of 3200 frames: first 8 hex digits of each one's "
           "SHA-256\n";
    for (const auto& [file, hashes] : verified) {
      out << file << '\t';
      for (std::size_t i = 0; i < hashes.size(); ++i) out << (i ? "," : "") << hashes[i];
      out << '\n';
    }
  }
}

// The derp_pc2000 entry above, shown: the S-DSP reads $0800 in frame 3,417, where the program
// stored it last 41 frames before; given the later value, our rendering is the reference's.
TEST(ReferenceRender, DerpPc2000IsOursWithTheReferencesLateRead) {
  KANTELO_REQUIRE_SHARED("corpus/reference_render.tsv");
  const std::string name = "snestracker__derp_pc2000.spc";
  const std::filesystem::path file = kantelo::testing::corpusDir() / name;
  std::string reference;
  for (const Row& row : referenceRows())
    if (row.file == name) reference = row.sha256;
  ASSERT_FALSE(reference.empty());
  const std::vector<std::uint8_t> bytes = readBytes(file);

  const DerpRead read = derpRead(bytes);
  EXPECT_EQ(read.block, 0x07FA) << "voice 0 is not in the block that holds $0800";
  EXPECT_EQ(read.pairEnd, kDerpCounter) << "voice 0 is not at the byte pair that ends at $0800";
  EXPECT_NE(read.late, read.atRead);

  std::uint8_t held = 0;
  const std::vector<std::int16_t> theirs = renderDerpWithRead(bytes, read.late, &held);
  EXPECT_EQ(held, read.atRead) << "the program stored $0800 during frame 3,417";
  EXPECT_EQ(hashOf(theirs), reference);

  const std::vector<std::int16_t> ours = render(file);
  EXPECT_EQ(hashOf(ours), kKnownDifferences.at(name));
  const Difference d = compare(theirs, ours);
  EXPECT_EQ(d.first, 3427u);
  EXPECT_EQ(d.last, 4574u);
  EXPECT_EQ(d.frames, 978u);
  EXPECT_NEAR(d.snrDb, 45.9, 0.05);
  std::cout << "derp_pc2000 against the reference: " << d.frames << " frames differ, from " << d.first
            << " to " << d.last << ", SNR " << std::fixed << std::setprecision(2) << d.snrDb << " dB\n";
}

}  // namespace
}  // namespace kantelo::emu
