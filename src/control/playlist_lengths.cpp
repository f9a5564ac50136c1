/*
 * Runs queued songs one at a time on a worker thread and gathers their lengths for the caller to
 * collect. The queue, the results, the running index and the generation are shared under mutex_.
 * search fills the queue and wakes work, which leaves its results for takeFound.
 */
#include "control/playlist_lengths.h"

#include <algorithm>
#include <utility>

#include "base/error.h"

namespace kantelo {

LengthSearch::LengthSearch() : thread_([this] { work(); }) {}

LengthSearch::~LengthSearch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void LengthSearch::search(std::vector<Job> jobs) {
  {
    std::lock_guard lock(mutex_);
    jobs_.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
  }
  wake_.notify_all();
}

void LengthSearch::cancel() {
  std::lock_guard lock(mutex_);
  jobs_.clear();
  found_.clear();
  running_.reset();
  ++generation_;
}

std::vector<LengthSearch::Found> LengthSearch::takeFound() {
  std::lock_guard lock(mutex_);
  return std::exchange(found_, {});
}

bool LengthSearch::pending(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return running_ == index ||
         std::any_of(jobs_.begin(), jobs_.end(), [index](const Job& j) { return j.index == index; });
}

void LengthSearch::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const std::uint64_t generation = generation_;
    running_ = job.index;
    // The lock is let go for the slow run, so search, cancel and takeFound need not wait for it.
    lock.unlock();
    Found found{job.index, std::nullopt};
    try {
      player::LoopSearchOptions options;
      options.echoClear = job.echoClear;
      found.length = player::findSongLength(player::entryBytes(job.entry), options);
    } catch (const KanteloError&) {
      // The file has gone: nothing found, and the load reports it.
    }
    lock.lock();
    // If cancel ran meanwhile, say taking the generation from 0 to 1, the result is dropped;
    // cancel has already reset running_.
    if (generation == generation_) {
      found_.push_back(std::move(found));
      running_.reset();
    }
  }
}

}  // namespace kantelo
