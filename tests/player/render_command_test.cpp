// kantelo-cli render --direct as a user runs it, on every system it is built for: the WAV is a
// 32 kHz 16-bit stereo header and exactly the samples the library renders in-process, which
// ReferenceRender holds to the same hashes everywhere. So the files are the same bytes on Windows
// as on Linux.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/recording.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

void appendLe(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// The WAV a user gets: the header of 16-bit stereo PCM at 32 kHz, then the frames.
std::string wavBytes(const std::vector<std::int16_t>& stereo) {
  const auto dataSize = static_cast<std::uint32_t>(stereo.size() * 2);
  std::string b = "RIFF";
  appendLe(b, 36 + dataSize, 4);
  b += "WAVEfmt ";
  appendLe(b, 16, 4);
  appendLe(b, 1, 2);  // PCM
  appendLe(b, 2, 2);  // stereo
  appendLe(b, kOutputRate, 4);
  appendLe(b, kOutputRate * 4, 4);
  appendLe(b, 4, 2);
  appendLe(b, 16, 2);
  b += "data";
  appendLe(b, dataSize, 4);
  for (std::int16_t s : stereo) appendLe(b, static_cast<std::uint16_t>(s), 2);
  return b;
}

TEST(RenderCommand, DirectWavIsTheLibrarysRenderingByteForByte) {
  KANTELO_REQUIRE_SHARED("corpus");
  testing::TempDir dir;
  // A few songs of different drivers, with and without echo; the reference comparison covers
  // the corpus in-process.
  for (const char* name : {"peterlemon__twinkle.spc", "legacyspc__dkc2_roller_coaster.spc",
                           "libsfx__chrono_trigger_robo.spc", "snestracker__derp_pc2000.spc"}) {
    SCOPED_TRACE(name);
    const auto song = testing::corpusDir() / name;
    const auto wav = dir / "song.wav";
    const auto r = testing::runCli(
        {"render", "--direct", "--seconds", "10", "--echo-clear", "auto", "-o", wav.string(), song.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    RenderOptions options;
    options.seconds = 10.0;
    options.echoClear = EchoClear::Auto;
    options.direct = true;
    const std::string want = wavBytes(renderSong(song, options));
    const std::string got = testing::readText(wav);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "same length, different bytes";
  }
}

}  // namespace
}  // namespace kantelo::player
