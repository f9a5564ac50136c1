// Stems from one run against renders with voices muted: stem n with the echo stem is exactly the
// output with every voice but n left out of the main mix, and the nine add up to the full mix
// within the output stage's rounding, except where the mix clamps.
#include "player/stems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "emu/apu.h"
#include "emu/dsp_clamp.h"
#include "player/wav_export.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

constexpr double kSeconds = 6.0;
constexpr std::size_t kFrames = static_cast<std::size_t>(kSeconds * kOutputRate);

std::vector<std::int16_t> wavSamples(const std::filesystem::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

// The file's state put straight in, as the stems are made, with the voices of mask left out.
std::vector<std::int16_t> renderMuted(const std::vector<std::uint8_t>& song, std::uint8_t mask) {
  emu::Apu apu;
  putFileState(apu, song, EchoClear::No);
  apu.setOutputMute(mask);
  std::vector<std::int16_t> out((kFrames + 64) * 2);
  apu.setOutput(out.data(), kFrames + 64);
  apu.run(kFrames * emu::kCyclesPerSample);
  out.resize(kFrames * 2);
  return out;
}

TEST(Stems, EachIsItsMutedRenderAndTheyAddUpToTheMix) {
  KANTELO_REQUIRE_SHARED("corpus");
  for (const char* name : {"libsfx__chrono_trigger_robo.spc", "legacyspc__dkc2_roller_coaster.spc",
                           "libsfx__wagyan_paradise_xid6.spc", "aikiriao__satorivania_eyes_on_me_amk.spc"}) {
    SCOPED_TRACE(name);
    const auto file = testing::corpusDir() / name;
    const std::vector<std::uint8_t> song = readSongBytes(file);
    const testing::TempDir dir;
    RenderOptions options;
    options.seconds = kSeconds;
    ASSERT_EQ(renderStems(file, options, dir.path()), kFrames);
    std::vector<std::vector<std::int16_t>> stems;
    for (std::size_t s = 0; s < kStemCount; ++s) {
      stems.push_back(wavSamples(dir / stemFileName(s)));
      ASSERT_EQ(stems.back().size(), kFrames * 2);
    }
    const std::vector<std::int16_t>& echo = stems[8];
    // The echo stem alone is the output with every voice out of the main mix.
    EXPECT_TRUE(renderMuted(song, 0xFF) == echo);
    for (int v = 0; v < 8; ++v) {
      SCOPED_TRACE(v);
      const std::vector<std::int16_t> muted = renderMuted(song, static_cast<std::uint8_t>(~(1 << v)));
      std::vector<std::int16_t> want(kFrames * 2);
      for (std::size_t i = 0; i < want.size(); ++i)
        want[i] = static_cast<std::int16_t>(emu::clamp16(stems[static_cast<std::size_t>(v)][i] + echo[i]));
      ASSERT_TRUE(muted == want);
    }
    // The sum: each voice's scaling by the master volume rounds down on its own, so the stems sum
    // to at most 7 below the mix; the rest is where the mix clamped.
    const std::vector<std::int16_t> mix = renderMuted(song, 0);
    int worst = 0;
    std::size_t clamped = 0, sounding = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
      int sum = 0;
      for (const auto& s : stems) sum += s[i];
      if (sum != 0) ++sounding;
      const int diff = mix[i] - sum;
      if (diff < 0 || diff > 7) {
        ++clamped;
        continue;
      }
      worst = std::max(worst, diff);
    }
    std::cout << name << ": the stems' sum is within " << worst << " LSB of the mix; " << clamped << " of "
              << mix.size() << " samples clamped (" << sounding << " sounding)\n";
    EXPECT_LE(clamped, mix.size() / 100);
  }
}

}  // namespace
}  // namespace kantelo::player
