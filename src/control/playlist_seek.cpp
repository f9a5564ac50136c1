#include "control/playlist_seek.h"

#include <utility>

#include "emu/state.h"
#include "player/seek.h"
#include "player/snapshot_file.h"

namespace kantelo {

SeekAhead::SeekAhead(std::vector<std::uint8_t> file, EchoClear echoClear, std::size_t horizonFrames)
    : horizon_(horizonFrames),
      thread_([this, f = std::move(file), echoClear]() mutable { work(std::move(f), echoClear); }) {}

SeekAhead::~SeekAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SeekAhead::setHorizon(std::size_t frames) {
  {
    std::lock_guard lock(mutex_);
    horizon_ = frames;
  }
  wake_.notify_all();
}

void SeekAhead::seek(std::size_t frame) {
  {
    std::lock_guard lock(mutex_);
    asked_ = frame;
    answer_.reset();
  }
  wake_.notify_all();
}

std::optional<SeekAhead::State> SeekAhead::takeState() {
  std::lock_guard lock(mutex_);
  return std::exchange(answer_, std::nullopt);
}

std::size_t SeekAhead::prepared() const {
  std::lock_guard lock(mutex_);
  return prepared_;
}

// The song is run one checkpoint's stretch at a time, and the lock is taken between stretches, so a
// seek asked for meanwhile, a new horizon or the end is seen within one stretch.
void SeekAhead::work(std::vector<std::uint8_t> file, EchoClear echoClear) {
  player::SeekableSong song(file, echoClear);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || asked_ || prepared_ < horizon_; });
    if (stopping_) return;
    const bool seeking = asked_.has_value();
    const std::size_t target = seeking ? *asked_ : horizon_;
    lock.unlock();
    const std::size_t made = song.lastCheckpoint();
    std::optional<State> answer;
    if (made + player::kCheckpointFrames <= target) {
      song.prepareTo(made + player::kCheckpointFrames);
    } else if (seeking) {
      song.seek(target);
      answer =
          State{target, player::withTagsOf(player::snapshotFile(emu::captureState(song.machine())), file)};
    }
    lock.lock();
    prepared_ = song.lastCheckpoint() + player::kCheckpointFrames;
    // The answer to a seek asked for again meanwhile is dropped: the newer one is made next.
    if (answer && asked_ == answer->frame) {
      answer_ = std::move(answer);
      asked_.reset();
    }
  }
}

}  // namespace kantelo
