// kantelo-cli render end to end: the WAV it writes, and its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "player/recording.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

const char* kSong = "legacyspc__dkc2_roller_coaster.spc";

struct CliRun {
  int status;
  std::string output;
};

// shell: commands for the shell to run first, in which the program then runs.
CliRun cli(const std::string& args, const std::string& shell = "") {
  const std::string command =
      shell + "exec " + (kantelo::testing::binDir() / "kantelo-cli").string() + " render " + args + " 2>&1";
  CliRun r{0, {}};
  FILE* p = popen(command.c_str(), "r");
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) r.output += buf;
  r.status = WEXITSTATUS(pclose(p));
  return r;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

TEST(RenderCli, WritesA32kHzStereo16BitWavOfTheSong) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto song = kantelo::testing::corpusDir() / kSong;
  const auto wav = std::filesystem::temp_directory_path() / "kantelo_render_cli_test.wav";
  const CliRun r = cli("--direct --echo-clear auto --seconds 0.5 -o " + wav.string() + " " + song.string());
  ASSERT_EQ(r.status, 0) << r.output;
  const auto b = readAll(wav);
  ASSERT_EQ(b.size(), 44u + 16000u * 4);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le(b, 20, 2), 1u);      // PCM
  EXPECT_EQ(le(b, 22, 2), 2u);      // stereo
  EXPECT_EQ(le(b, 24, 4), 32000u);  // frames per second
  EXPECT_EQ(le(b, 28, 4), 128000u);
  EXPECT_EQ(le(b, 32, 2), 4u);
  EXPECT_EQ(le(b, 34, 2), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(le(b, 40, 4), 16000u * 4);
  // The same samples as the library renders, bit for bit: the virtual APU is deterministic.
  player::RenderOptions options;
  options.seconds = 0.5;
  options.echoClear = EchoClear::Auto;
  options.direct = true;
  const auto expected = player::renderSong(song, options);
  ASSERT_EQ(expected.size(), 32000u);
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(static_cast<std::int16_t>(le(b, 44 + i * 2, 2)), expected[i]) << i;
  std::filesystem::remove(wav);
}

TEST(RenderCli, UploadedSongIsAudible) {
  KANTELO_REQUIRE_SHARED("corpus");
  player::RenderOptions options;
  options.seconds = 1.0;
  const auto out = player::renderSong(kantelo::testing::corpusDir() / kSong, options);
  ASSERT_EQ(out.size(), 64000u);
  int loud = 0;
  for (std::int16_t s : out) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, 1000);
}

TEST(RenderCli, Failures) {
  const auto wav = std::filesystem::temp_directory_path() / "kantelo_render_cli_missing.wav";
  for (const char* mode : {"--direct ", ""}) {
    const CliRun r = cli(std::string(mode) + "-o " + wav.string() + " /nonexistent/song.spc");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("53"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(wav));
  }
  EXPECT_EQ(cli("--echo-clear sometimes -o x.wav song.spc").status, 2);
  EXPECT_EQ(cli("song.spc").status, 2);  // no output file
  // A WAV file that cannot be created, and one whose samples stop fitting midway (a file size
  // limit of 64 blocks, with the signal it raises ignored so that the write fails instead): 75,
  // and no file left.
  KANTELO_REQUIRE_SHARED("corpus");
  const std::string song = (kantelo::testing::corpusDir() / kSong).string();
  for (const auto& [out, shell] : {std::pair<std::string, std::string>{"/nonexistent/song.wav", ""},
                                   {wav.string(), "trap '' XFSZ; ulimit -f 64; "}}) {
    const CliRun r = cli("--seconds 1 -o " + out + " " + song, shell);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("75 - Path/File access error"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(out)) << out;
  }
}

}  // namespace
}  // namespace kantelo::emu
