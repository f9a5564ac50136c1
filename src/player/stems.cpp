/*
 * Runs the song once and deals each frame the APU makes out to nine WAV writers. The APU appends
 * its frames to one shared vector; each pass of the loop tops that up to a chunk, fades and writes
 * every stem's share, then drops what was written.
 */
#include "player/stems.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/error.h"
#include "emu/apu.h"
#include "player/fade.h"
#include "player/wav_export.h"
#include "player/wav_writer.h"

namespace kantelo::player {

std::string stemFileName(std::size_t stem) {
  return stem + 1 < kStemCount ? "voice" + std::to_string(stem + 1) + ".wav" : "echo.wav";
}

std::size_t renderStems(const std::filesystem::path& file, const RenderOptions& options,
                        const std::filesystem::path& folder, const RenderProgress& progress) {
  constexpr std::size_t kChunk = kRecordingChunkFrames;
  const std::vector<std::uint8_t> bytes = readSongBytes(file);
  emu::Apu apu;
  putFileState(apu, bytes, options.echoClear);
  std::vector<emu::Dsp::StemFrame> made;
  made.reserve(kChunk + 16);
  apu.setStemOutput(&made);
  apu.setOutput(nullptr, 0);

  const auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, options.seconds) * kOutputRate));
  // Capped at the whole length, so the fade's start, frames - fadeFrames, cannot wrap below zero:
  // 5 s with a 10 s fade fades from frame 0.
  const std::size_t fadeFrames = std::min(
      frames, static_cast<std::size_t>(std::llround(std::max(0.0, options.fadeSeconds) * kOutputRate)));
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // All nine open before any sample: a folder that cannot take them fails at once.
  std::vector<std::unique_ptr<WavWriter>> out;
  // One fade per stem, since apply() is given no position and so has to carry its own from chunk
  // to chunk.
  std::vector<FadeOut> fades;
  for (std::size_t s = 0; s < kStemCount; ++s) {
    out.push_back(std::make_unique<WavWriter>(folder / stemFileName(s), frames));
    fades.emplace_back(frames - fadeFrames, fadeFrames);
  }
  std::vector<std::int16_t> samples;
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t want = std::min(kChunk, frames - done);
    // Only the shortfall is run, as frames may be left from the last pass; if that still comes up
    // short, single frames follow.
    if (made.size() < want) apu.run((want - made.size()) * emu::kCyclesPerSample);
    while (made.size() < want) apu.run(emu::kCyclesPerSample);
    for (std::size_t s = 0; s < kStemCount; ++s) {
      samples.clear();
      for (std::size_t f = 0; f < want; ++f) samples.insert(samples.end(), {made[f][s][0], made[f][s][1]});
      fades[s].apply(samples);
      out[s]->write(samples);
    }
    // Frames past want stay at the front for the next chunk, so no stem has a gap.
    made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(want));
    done += want;
    if (progress) progress(done, frames);
  }
  for (auto& w : out) w->finish();
  return frames;
}

}  // namespace kantelo::player
