#pragma once
// Exact seeking: a song run from the file's state with checkpoints of the whole machine (the
// APU copied down to the S-DSP's inner state) every few seconds, made ahead by a second APU. A seek
// puts the nearest checkpoint before the target into the playing APU and runs it on to the
// target, so what follows is bit for bit what a straight run from the start gives there, and no
// seek runs more than the checkpoints' spacing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "emu/apu.h"
#include "player/recording.h"

namespace kantelo::player {

// Checkpoints this far apart, in frames (4 s at 32 kHz): a seek runs at most this much, some
// 10-20 ms of CPU, and ten minutes of them take some 10 MB.
inline constexpr std::size_t kCheckpointFrames = 4 * 32000;

class SeekableSong {
 public:
  SeekableSong(std::span<const std::uint8_t> file, EchoClear echoClear,
               std::size_t checkpointFrames = kCheckpointFrames);
  ~SeekableSong();
  SeekableSong(const SeekableSong&) = delete;
  SeekableSong& operator=(const SeekableSong&) = delete;

  // Makes the checkpoints up to frame, running the song on from the last one made.
  void prepareTo(std::size_t frame);
  std::size_t checkpoints() const { return checkpoints_.size(); }
  // The frame the last checkpoint made starts at: a seek before it plus the spacing runs no more.
  std::size_t lastCheckpoint() const { return checkpoints_.back().frame; }
  // What next() gives from now on starts at frame (checkpoints made up to it as needed).
  void seek(std::size_t frame);
  std::size_t position() const { return position_; }
  // The machine as it stands after a seek, a few frames on from position() at most (what the last
  // run made past it is held): for a player that goes on from there on an APU of its own.
  const emu::Apu& machine() const { return apu_; }
  // The next count frames, interleaved stereo; valid until the next call.
  std::span<const std::int16_t> next(std::size_t count);

 private:
  struct Checkpoint {
    std::unique_ptr<emu::Apu> apu;
    std::size_t frame;  // the first frame it makes
  };
  // Runs apu until pending holds count frames, appending what it makes.
  static void runFor(emu::Apu& apu, std::vector<std::int16_t>& pending, std::size_t count,
                     std::vector<std::int16_t>& scratch);

  std::size_t spacing_;
  emu::Apu ahead_;  // makes the checkpoints
  std::size_t aheadFrames_ = 0;
  std::vector<std::int16_t> aheadPending_;
  std::vector<Checkpoint> checkpoints_;
  emu::Apu apu_;  // plays
  std::size_t position_ = 0;
  std::vector<std::int16_t> pending_;  // frames made from position_ on, not yet given
  std::vector<std::int16_t> given_, scratch_;
};

// A render from the file's state put straight in (options.direct implied), written from
// startSeconds on: the frames, and the fade, of the whole render from the start cut there. Returns
// the frames written; throws as renderWav does.
std::size_t renderWavFrom(const std::filesystem::path& file, const RenderOptions& options,
                          double startSeconds, const std::filesystem::path& wav,
                          const RenderProgress& progress = {});

}  // namespace kantelo::player
