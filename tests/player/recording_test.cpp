// The recording a chunk at a time, and the WAV file written from it as it comes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "player/recording.h"
#include "player/wav_writer.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

const char* kSong = "legacyspc__dkc2_roller_coaster.spc";

std::filesystem::path song() {
  return kantelo::testing::corpusDir() / kSong;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RenderOptions optionsFor(double seconds, bool direct) {
  RenderOptions options;
  options.seconds = seconds;
  options.echoClear = EchoClear::Auto;
  options.direct = direct;
  return options;
}

// Where one chunk ends and the next begins must not show in the samples: a frame the S-DSP makes
// past a chunk's end (the run's last instruction) opens the next chunk. Against one chunk of the
// whole length, both paths, with chunks down to a single frame.
TEST(Recording, ChunksJoinIntoTheSameSamplesAsOneWholeRun) {
  KANTELO_REQUIRE_SHARED("corpus");
  for (bool direct : {true, false}) {
    const RenderOptions options = optionsFor(0.3, direct);
    Recording whole(song(), options, 1'000'000);
    const auto one = whole.next();
    const std::vector<std::int16_t> expected(one.begin(), one.end());
    ASSERT_EQ(expected.size(), 9600u * 2);
    EXPECT_TRUE(whole.next().empty());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{1000}, kRecordingChunkFrames}) {
      SCOPED_TRACE(std::string(direct ? "direct, " : "uploaded, ") + std::to_string(chunk) +
                   " frames a chunk");
      Recording recording(song(), options, chunk);
      ASSERT_EQ(recording.frames(), 9600u);
      std::vector<std::int16_t> joined;
      for (auto c = recording.next(); !c.empty(); c = recording.next()) {
        ASSERT_EQ(c.size(), 2 * std::min(chunk, 9600 - joined.size() / 2));
        joined.insert(joined.end(), c.begin(), c.end());
      }
      EXPECT_TRUE(recording.next().empty());
      EXPECT_EQ(joined, expected);
    }
  }
}

// The file renderWav streams, against the header written out here and the library's samples low
// byte first: an empty recording, and one that ends inside its fourth chunk.
TEST(RenderWav, IsTheHeaderThenTheSamplesLowByteFirst) {
  KANTELO_REQUIRE_SHARED("corpus");
  struct Case {
    std::size_t frames;
    std::uint32_t riffSize, dataSize;
  };
  for (const Case& c : {Case{0, 36, 0}, Case{3 * kRecordingChunkFrames + 123, 49680, 49644}}) {
    SCOPED_TRACE(c.frames);
    for (bool direct : {true, false}) {
      const RenderOptions options = optionsFor(static_cast<double>(c.frames) / kOutputRate, direct);
      const auto wav = std::filesystem::temp_directory_path() / "kantelo_render_wav_bytes.wav";
      ASSERT_EQ(renderWav(song(), options, wav), c.frames);
      const auto le32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16),
                                         static_cast<std::uint8_t>(v >> 24)};
      };
      std::vector<std::uint8_t> expected = {'R', 'I', 'F', 'F'};
      for (std::uint8_t b : le32(c.riffSize)) expected.push_back(b);
      for (std::uint8_t b : std::initializer_list<std::uint8_t>{
               'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',  16, 0, 0,  0, 1,   0,   2,   0,
               0x00, 0x7D, 0,   0,   0x00, 0xF4, 0x01, 0x00, 4,  0, 16, 0, 'd', 'a', 't', 'a'})
        expected.push_back(b);
      for (std::uint8_t b : le32(c.dataSize)) expected.push_back(b);
      for (std::int16_t s : renderSong(song(), options)) {
        expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
      }
      EXPECT_EQ(readAll(wav), expected);
      std::filesystem::remove(wav);
    }
  }
}

// 75 "Path/File access error" for a WAV file that cannot be created; a song that does not load
// fails first, with nothing created. Nothing is left behind, and a folder in the way stays.
TEST(RenderWav, FailuresLeaveNoFile) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto tmp = std::filesystem::temp_directory_path();
  struct Case {
    std::filesystem::path song, wav;
    std::int32_t error;
  };
  for (const Case& c :
       {Case{song(), "/nonexistent/kantelo.wav", kErrPathFileAccess}, Case{song(), tmp, kErrPathFileAccess},
        Case{"/nonexistent/song.spc", tmp / "kantelo_render_wav_missing.wav", kErrFileNotFound}}) {
    for (bool direct : {true, false}) {
      SCOPED_TRACE(c.wav.string() + (direct ? ", direct" : ", uploaded"));
      const bool folder = std::filesystem::is_directory(c.wav);
      try {
        renderWav(c.song, optionsFor(0.1, direct), c.wav);
        ADD_FAILURE() << "no error";
      } catch (const KanteloError& e) {
        EXPECT_EQ(e.number(), c.error);
      }
      EXPECT_EQ(std::filesystem::exists(c.wav), folder);
      EXPECT_EQ(std::filesystem::is_directory(c.wav), folder);
    }
  }
}

// A writer given up before its last frame (an exception on the way) takes its file with it: the
// file never had the target's name.
TEST(WavWriter, AnUnfinishedFileIsRemoved) {
  const auto wav = std::filesystem::temp_directory_path() / "kantelo_wav_writer_unfinished.wav";
  {
    WavWriter out(wav, 10);
    const std::vector<std::int16_t> frames(2 * 4, 0x1234);
    out.write(frames);
    EXPECT_FALSE(std::filesystem::exists(wav));
    EXPECT_THROW(out.finish(), std::logic_error);
  }
  EXPECT_FALSE(std::filesystem::exists(wav));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(wav) += ".part"));
}

}  // namespace
}  // namespace kantelo::player
