/*
 * Plays a song from any frame by running emulated APUs, since a frame's sound depends on what ran
 * before it. One APU runs ahead and leaves copies of itself as checkpoints; seek() copies the
 * nearest one at or before the target into the playing APU, runs on and discards the frames before
 * the target. next() then hands out frames from there, and renderWavFrom() writes them to a WAV
 * file with the fade of the whole render.
 */
#include "player/seek.h"

#include <algorithm>

#include <cmath>

#include "player/fade.h"
#include "player/wav_export.h"
#include "player/wav_writer.h"

namespace kantelo::player {

SeekableSong::SeekableSong(std::span<const std::uint8_t> file, EchoClear echoClear,
                           std::size_t checkpointFrames)
    : spacing_(std::max<std::size_t>(checkpointFrames, 1)) {
  putFileState(ahead_, file, echoClear);
  apu_.copyStateFrom(ahead_);
  // The checkpoint at frame 0 stays first, so checkpoints_.back() and the lookup in seek() always
  // find one.
  checkpoints_.push_back({std::make_unique<emu::Apu>(), 0});
  checkpoints_.back().apu->copyStateFrom(ahead_);
}

SeekableSong::~SeekableSong() = default;

void SeekableSong::runFor(emu::Apu& apu, std::vector<std::int16_t>& pending, std::size_t count,
                          std::vector<std::int16_t>& scratch) {
  constexpr std::size_t kSpare = 16;  // frames a run's last instruction may make past its end
  // A run can yield fewer or more frames than asked, so this repeats until count is reached; a
  // surplus stays in pending.
  while (pending.size() / 2 < count) {
    const std::size_t want = count - pending.size() / 2;
    scratch.resize((want + kSpare) * 2);
    apu.setOutput(scratch.data(), want + kSpare);
    apu.run(want * emu::kCyclesPerSample);
    pending.insert(pending.end(), scratch.begin(),
                   scratch.begin() + static_cast<std::ptrdiff_t>(apu.outputFrames() * 2));
    apu.setOutput(nullptr, 0);
  }
}

// The ahead APU stops on the checkpoints' frames exactly: the frames it made past one are held
// for the next stretch, and a checkpoint is taken only where none are held, so its first frame is
// the next the machine makes.
void SeekableSong::prepareTo(std::size_t frame) {
  while (checkpoints_.back().frame + spacing_ <= frame) {
    const std::size_t next = checkpoints_.back().frame + spacing_;
    runFor(ahead_, aheadPending_, next - aheadFrames_, scratch_);
    const std::size_t made = aheadPending_.size() / 2;
    aheadFrames_ += made;
    aheadPending_.clear();
    // The checkpoint takes the frame the machine really reached: with spacing 100 and a first run
    // that made 101, it is 101, and the next target is 201.
    checkpoints_.push_back({std::make_unique<emu::Apu>(), aheadFrames_});
    checkpoints_.back().apu->copyStateFrom(ahead_);
  }
}

void SeekableSong::seek(std::size_t frame) {
  prepareTo(frame);
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), frame,
                                      [](std::size_t f, const Checkpoint& c) { return f < c.frame; });
  // Checkpoints at 0, 128000 and 256000 and a target of 200000 give 128000; 72000 frames are then
  // run and dropped.
  const Checkpoint& from = *(after - 1);
  apu_.copyStateFrom(*from.apu);
  pending_.clear();
  position_ = from.frame;
  runFor(apu_, pending_, frame - position_, scratch_);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>((frame - position_) * 2));
  position_ = frame;
}

std::span<const std::int16_t> SeekableSong::next(std::size_t count) {
  runFor(apu_, pending_, count, scratch_);
  // given_ is a copy, so the returned span outlives the erase below.
  given_.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count * 2));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count * 2));
  position_ += count;
  return given_;
}

std::size_t renderWavFrom(const std::filesystem::path& file, const RenderOptions& options,
                          double startSeconds, const std::filesystem::path& wav,
                          const RenderProgress& progress) {
  const auto framesOf = [](double s) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, s) * kOutputRate));
  };
  const std::size_t total = framesOf(options.seconds);
  const std::size_t start = std::min(framesOf(startSeconds), total);
  const std::size_t fadeFrames = std::min(framesOf(options.fadeSeconds), total);
  SeekableSong song(readSongBytes(file), options.echoClear);
  song.seek(start);
  FadeOut fade(total - fadeFrames, fadeFrames);
  // Starting at 9 s of a 10 s render with a 2 s fade, the fade begins at frame 256000 and start is
  // 288000, so it must be entered halfway through.
  fade.seek(start);
  WavWriter out(wav, total - start);
  std::vector<std::int16_t> chunk;
  while (song.position() < total) {
    const auto frames = song.next(std::min(kRecordingChunkFrames, total - song.position()));
    chunk.assign(frames.begin(), frames.end());
    fade.apply(chunk);
    out.write(chunk);
    if (progress) progress(song.position() - start, total - start);
  }
  out.finish();
  return total - start;
}

}  // namespace kantelo::player
