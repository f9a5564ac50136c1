#pragma once
// The search for the lengths of a playlist's untagged songs, on a thread of its own: a song is run
// ahead to find its loop or its end (findSongLength), which can take a second or two of a heavy
// driver, so the window never waits for it. The window hands over copies of the entries to search,
// in the order it wants them, and collects what was found when it polls.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "player/playlist.h"
#include "player/song_loop.h"
#include "spc/echo_clear.h"

namespace kantelo {

class LengthSearch {
 public:
  struct Job {
    std::size_t index;  // the entry's place in the list, given back with what was found
    player::PlaylistEntry entry;
    EchoClear echoClear;
  };
  struct Found {
    std::size_t index;
    // None when the song could not be read (its file has gone: the load then says so).
    std::optional<player::DetectedLength> length;
  };

  LengthSearch();
  // Waits for the song being run, if any, to finish: a search cannot be cut short.
  ~LengthSearch();
  LengthSearch(const LengthSearch&) = delete;
  LengthSearch& operator=(const LengthSearch&) = delete;

  // Searches these next, in this order, in place of the ones still waiting. A song being run goes
  // on, and its length is kept for the list it was asked for.
  void search(std::vector<Job> jobs);
  // Drops every job, and what the one being run finds (a new list: its indices mean other songs).
  void cancel();
  // What was found since the last call, in the order found.
  std::vector<Found> takeFound();
  // Whether entry index is waiting or being run.
  bool pending(std::size_t index) const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::optional<std::size_t> running_;
  std::uint64_t generation_ = 0;  // moved on by cancel: what a job of an older one finds is dropped
  std::vector<Found> found_;
  bool stopping_ = false;
  std::thread thread_;  // last: started when everything it uses is there
};

}  // namespace kantelo
