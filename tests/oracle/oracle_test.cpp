#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <map>

#include "emu/render.h"
#include "oracle.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

using kantelo::testing::Alignment;

#if defined(__SANITIZE_ADDRESS__)
constexpr double kSeconds = 1.5;  // the sanitizer build runs many times slower; same comparison, shorter
#else
constexpr double kSeconds = 10.0;
#endif
constexpr int kMaxLag = 64;  // frames
constexpr double kTargetDb = 40.0;

// Files that stay below the target, with the figure they reach (10 s) and why. Game_Music_Emu
// 0.6.3 plays SPC files with its fast S-DSP, which renders a whole sample at once rather than the
// chip's 32-clock schedule and leaves out some of the chip's arithmetic.
const std::map<std::string, double> kBelowTarget = {
    // Voice and echo output saturate the Gaussian interpolation: the chip's sum of the first three
    // taps wraps at 16 bits (a full-scale click); the fast player skips that wrap.
    {"pyid666__snesgss_no_tag_v03nul.spc", 20.0},
    // Rewrites voice registers many times a sample's worth of cycles apart; the fast player
    // applies them at whole-sample steps.
    {"peterlemon__speech_synth.spc", 18.0},
    // A quiet half second and then silence: the fast player's rounding (products summed before
    // one final shift, no per-voice truncation) is what is left.
    {"snestracker__smw_nintendo_logo_snes_spc090.spc", 37.0},
};

std::vector<std::int16_t> render(const std::string& name, bool direct) {
  RenderOptions options;
  options.seconds = kSeconds;
  options.echoClear = kEchoClearAuto;
  options.direct = direct;
  return renderSong(kantelo::testing::corpusDir() / name, options);
}

Alignment againstGme(const std::string& name) {
  const auto reference = kantelo::testing::gmeRender(kantelo::testing::corpusDir() / name,
                                                     static_cast<std::size_t>(kSeconds * kOutputRate));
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

// The upload through the boot ROM against the direct load of the same file. The song resumes
// after the boot stub, at another point of the timers' and the S-DSP's cycles, so its notes fall
// up to a timer tick apart from the direct load's; the figures are reported, and the test holds
// the upload to playing the same song at the same level.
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
