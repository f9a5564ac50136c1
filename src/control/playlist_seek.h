#pragma once
// Seeking in the playing song, on a thread of its own: the song is run from its file's state with
// checkpoints of the whole machine (SeekableSong) made ahead while it plays, and a seek to a time
// answers with the state there as the bytes of an SPC file, which the window loads as it loads any
// song. So a seek works through any port library, the hardware's too, and takes a load's time.
//
// What such a file can carry of a song in mid-play: the SPC700's registers, the 64 KB of RAM (the
// driver's whole sequence state, the samples and the echo buffer's contents), the timers' targets
// and counters, and the 128 S-DSP registers (volumes, pitches, samples, envelopes' settings, the echo
// settings, the last key-on). Not in it: the S-DSP's voice internals (where each voice is in its
// sample, its envelope's level and phase, the interpolation history), the echo filter's history and
// its place in the buffer, the noise generator and the timers' inner stages. So after a seek the
// driver goes on exactly where it was, but a note already sounding there is silent (or starts again,
// when its voice was the last keyed on) until the driver's next key-on of that voice.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "spc/echo_clear.h"

namespace kantelo {

class SeekAhead {
 public:
  struct State {
    std::size_t frame;                // where it is, in 32 kHz frames from the song's start
    std::vector<std::uint8_t> image;  // the state there as an SPC file, the song's tags kept
  };

  // Starts making checkpoints of the song (its file's bytes, the echo region cleared as the load
  // clears it) up to horizonFrames.
  SeekAhead(std::vector<std::uint8_t> file, EchoClear echoClear, std::size_t horizonFrames);
  // Stops it; at most one stretch between checkpoints is waited for.
  ~SeekAhead();
  SeekAhead(const SeekAhead&) = delete;
  SeekAhead& operator=(const SeekAhead&) = delete;

  // Checkpoints up to here from now on (the song's time may change once its length is found).
  void setHorizon(std::size_t frames);
  // The state at frame, in place of any seek asked for and not yet answered.
  void seek(std::size_t frame);
  // The answer to the last seek, once; none while it is being made.
  std::optional<State> takeState();
  // Frames up to which a seek answers without running the song (for tests and the readout).
  std::size_t prepared() const;

 private:
  void work(std::vector<std::uint8_t> file, EchoClear echoClear);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::size_t horizon_;
  std::size_t prepared_ = 0;
  std::optional<std::size_t> asked_;
  std::optional<State> answer_;
  bool stopping_ = false;
  std::thread thread_;  // last: started when everything it uses is there
};

}  // namespace kantelo
