#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <map>

#include "oracle.h"
#include "player/recording.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

using kantelo::testing::Alignment;

constexpr double kSeconds = 10.0;  // about 5 s of wall time with the files in parallel, 10 s under ASan
constexpr int kMaxLag = 64;        // frames
constexpr double kTargetDb = 40.0;

// Files that stay below the target, with a floor a little under what they reach (10 s) and why.
// Game_Music_Emu 0.6.3 plays SPC files with its fast S-DSP, which computes a whole sample at
// once, where the chip works through its 32-clock schedule, and leaves out some of its arithmetic.
const std::map<std::string, double> kBelowTarget = {
    // 23 dB. Its echo path saturates the Gaussian interpolation: the chip's sum of the first three
    // taps wraps at 16 bits (a full-scale click, every few notes); the fast player skips the wrap.
    {"pyid666__snesgss_no_tag_v03nul.spc", 20.0},
    // 21 dB. One voice, keyed on by writes that land within a cycle or two of the S-DSP's KON poll;
    // where the two players' timings put such a write on different sides of the poll, that note
    // starts two samples apart, which a single voice cannot hide.
    {"peterlemon__speech_synth.spc", 18.0},
    // 39 dB. A quiet half second, then silence: what is left is the fast player's rounding
    // (products summed before one final shift, no truncation per voice).
    {"snestracker__smw_nintendo_logo_snes_spc090.spc", 37.0},
};

std::vector<std::int16_t> render(const std::string& name, bool direct) {
  player::RenderOptions options;
  options.seconds = kSeconds;
  options.echoClear = EchoClear::Auto;
  options.direct = direct;
  return player::renderSong(kantelo::testing::corpusDir() / name, options);
}

Alignment againstGme(const std::string& name) {
  const auto reference = kantelo::testing::gmeRender(
      kantelo::testing::corpusDir() / name, static_cast<std::size_t>(kSeconds * player::kOutputRate));
  return kantelo::testing::bestAlignment(reference, kantelo::testing::withGmeGain(render(name, true)),
                                         kMaxLag);
}

std::vector<std::string> audibleFiles() {
  return kantelo::testing::audibleCorpusFiles(kantelo::testing::corpusDir() / "MANIFEST.tsv");
}

// Every audible corpus file, put straight into the APU with the echo region cleared as libgme
// clears it, against libgme over the same seconds.
TEST(Oracle, DirectMatchesGameMusicEmu) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto files = audibleFiles();
  ASSERT_FALSE(files.empty());
  std::map<std::string, std::future<Alignment>> results;
  for (const auto& f : files) results[f] = std::async(std::launch::async, againstGme, f);
  for (auto& [name, result] : results) {
    const Alignment a = result.get();
    std::printf("%-50s %7.2f dB  lag %d\n", name.c_str(), a.snrDb, a.lag);
    const auto known = kBelowTarget.find(name);
    EXPECT_GE(a.snrDb, known == kBelowTarget.end() ? kTargetDb : known->second) << name;
  }
}

double rms(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (std::int16_t v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

struct UploadComparison {
  bool uploaded = false;
  Alignment alignment;
  double rmsRatio = 0;  // uploaded over direct
};

// The upload through the boot ROM against the direct load of the same file. A snapshot records
// neither the timers' dividers nor the S-DSP's sample parity and rate counter; the direct load
// starts them where other players do, the upload wherever the boot stub's RETI falls, with the
// timer counters the stub cleared. So each timer-driven note can fall up to a tick (four
// samples) and a KON poll apart. Songs that read the timers finely are the most sensitive: a
// direct load of Kirby's song with the dividers moved by 32-100 cycles already gives 14-22 dB.
// The figures are reported; the test holds the upload to the same song at the same level.
TEST(Oracle, UploadResumesTheSongAsDirectLoadPlaysIt) {
  KANTELO_REQUIRE_SHARED("corpus");
  std::map<std::string, std::future<UploadComparison>> results;
  for (const auto& f : audibleFiles())
    results[f] = std::async(std::launch::async, [f] {
      UploadComparison c;
      const auto direct = render(f, true);
      std::vector<std::int16_t> uploaded;
      try {
        uploaded = render(f, false);
      } catch (const std::exception&) {
        return c;  // the load refuses the file (no room for the boot stub)
      }
      c.uploaded = true;
      c.alignment = kantelo::testing::bestAlignment(direct, uploaded, kMaxLag);
      c.rmsRatio = rms(uploaded) / std::max(rms(direct), 1.0);
      return c;
    });
  for (auto& [name, result] : results) {
    const UploadComparison c = result.get();
    if (!c.uploaded) {
      std::printf("upload vs direct %-50s not uploadable\n", name.c_str());
      EXPECT_EQ(name, "libsfx__wagyan_paradise_xid6.spc");
      continue;
    }
    std::printf("upload vs direct %-50s %7.2f dB  lag %d  level %.2f\n", name.c_str(), c.alignment.snrDb,
                c.alignment.lag, c.rmsRatio);
    EXPECT_GT(c.rmsRatio, 0.5) << name;
    EXPECT_LT(c.rmsRatio, 2.0) << name;
  }
}

}  // namespace
}  // namespace kantelo::emu
