// FLAC and other rates: a FLAC file decodes back to the WAV of the same render, with the song's
// tags as Vorbis comments, and a resampled render keeps the song's length and loudness.
#include "player/audio_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/error.h"
#include "support/platform.h"
#include "support/shared_data.h"

#ifdef KANTELO_TEST_FLAC
#include <FLAC/metadata.h>

#include "support/flac_decode.h"
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

const char* const kSong = "libsfx__chrono_trigger_robo.spc";

// The samples are interleaved, left then right, so a frame takes two of them.
struct Wav {
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};

// Reads at fixed offsets and checks no chunk names or sizes. The file must therefore exist and
// have a plain 44-byte header with nothing after the samples.
Wav readWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  // Little-endian: 32000 is 0x7D00, so b[24] is 0 and b[25] is 0x7D. The cast keeps a top byte of
  // 0x80 or more from overflowing a signed int.
  w.rate = b[24] | b[25] << 8 | b[26] << 16 | static_cast<std::uint32_t>(b[27]) << 24;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    w.samples.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
  return w;
}

// Both channels count together. The list must not be empty, or the division is 0/0 and gives NaN.
double rms(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (const std::int16_t v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

#ifdef KANTELO_TEST_FLAC
using testing::Decoded;
using testing::decodeFlac;

// Returns "(no tags)" when the tags cannot be read and an empty string when the named one is
// absent, so a failed comparison tells the two apart.
std::string comment(const fs::path& path, const char* name) {
  FLAC__StreamMetadata* tags = nullptr;
  if (!FLAC__metadata_get_tags(path.string().c_str(), &tags)) return "(no tags)";
  std::string value;
  const int i = FLAC__metadata_object_vorbiscomment_find_entry_from(tags, 0, name);
  if (i >= 0) {
    const auto& e = tags->data.vorbis_comment.comments[i];
    const std::string entry(reinterpret_cast<const char*>(e.entry), e.length);
    // An entry is stored as NAME=value, so "TITLE=Robo's Theme" gives "Robo's Theme". Cutting at
    // the first '=' keeps any later one in the value.
    value = entry.substr(entry.find('=') + 1);
  }
  // The tags object belongs to the caller once libFLAC has returned it.
  FLAC__metadata_object_delete(tags);
  return value;
}

TEST(AudioExport, FlacDecodesToTheWavWithTheSongsTags) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  RenderOptions options;
  options.seconds = 4.0;
  options.fadeSeconds = 1.0;
  options.direct = true;
  const fs::path song = testing::corpusDir() / kSong;
  for (const std::uint32_t rate : {32000u, 48000u}) {
    SCOPED_TRACE(rate);
    const fs::path wav = dir / "song.wav", flac = dir / "song.flac";
    // At kOutputRate the reference WAV comes from renderWav; at the other rate it comes from
    // renderAudio, so the FLAC is compared with a WAV of its own rate.
    if (rate == kOutputRate) {
      renderWav(song, options, wav);
    } else {
      renderAudio(song, options, wav, rate);
    }
    // The result counts frames, not samples: 4 s at 48000 is 192000. The one-second fade lies
    // within the four seconds and adds nothing.
    EXPECT_EQ(renderAudio(song, options, flac, rate), static_cast<std::size_t>(4 * rate));
    const Wav w = readWav(wav);
    const Decoded f = decodeFlac(flac);
    EXPECT_EQ(w.rate, rate);
    EXPECT_EQ(f.rate, rate);
    // FLAC is lossless, so the samples must match exactly. The two files come from separate
    // renders, so rendering has to be repeatable too.
    EXPECT_TRUE(f.samples == w.samples);
    EXPECT_EQ(comment(flac, "TITLE"), "Robo's Theme");
    EXPECT_EQ(comment(flac, "ALBUM"), "Chrono Trigger");
    EXPECT_FALSE(fs::exists(dir / "song.flac.partial"));
  }
}
#endif

TEST(AudioExport, OtherRatesKeepTheLengthAndTheLoudness) {
  KANTELO_REQUIRE_SHARED("corpus");
  if (!resamplingInBuild()) GTEST_SKIP() << "no resampler in this build";
  const testing::TempDir dir;
  RenderOptions options;
  options.seconds = 5.0;
  options.direct = true;
  const fs::path song = testing::corpusDir() / kSong;
  renderWav(song, options, dir / "32.wav");
  const Wav base = readWav(dir / "32.wav");
  for (const std::uint32_t rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    renderAudio(song, options, dir / "r.wav", rate);
    const Wav w = readWav(dir / "r.wav");
    EXPECT_EQ(w.rate, rate);
    // Two channels for 5 s: at 44100 that is 441000 samples, with none lost or added at the ends
    // by resampling.
    EXPECT_EQ(w.samples.size(), 2u * 5 * rate);
    // The level difference in decibels; 0.1 dB allows the RMS to differ by about 1.2 percent.
    EXPECT_NEAR(20 * std::log10(rms(w.samples) / rms(base.samples)), 0.0, 0.1) << "dB";
  }
}

TEST(AudioExport, FormatByExtensionAndRatesRefused) {
  EXPECT_EQ(formatForPath("a/b.flac"), AudioFormat::Flac);
  EXPECT_EQ(formatForPath("B.FLAC"), AudioFormat::Flac);
  EXPECT_EQ(formatForPath("b.wav"), AudioFormat::Wav);
  // A bare "flac" is a file name without an extension, so it falls back to WAV.
  EXPECT_EQ(formatForPath("flac"), AudioFormat::Wav);
  EXPECT_TRUE(supportedRate(32000) && supportedRate(44100) && supportedRate(48000));
  EXPECT_FALSE(supportedRate(22050));
  try {
    // The song does not exist either, yet the error expected is the one for the argument: the rate
    // has to be refused before the song is opened.
    renderAudio("missing.spc", {}, "out.wav", 22050);
    ADD_FAILURE() << "no error";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrInvalidArgument);
  }
}

}  // namespace
}  // namespace kantelo::player
