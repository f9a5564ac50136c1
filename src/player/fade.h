#pragma once
// The fade at a song's end, as a gain stage on 16-bit stereo output: full volume up to the fade's
// start, then a straight line down to silence, the fade's last frame silent.

#include <cstddef>
#include <cstdint>
#include <span>

#include "port/port_library.h"

namespace kantelo::player {

// A song started on the port fades out as its time runs out: lengthSeconds at full volume, then
// fadeSeconds down to silence. Only the virtual APU, whose library looks inside, can fade; the
// hardware plays to the end.
void fadeAtEnd(ApuPortLibrary& port, double lengthSeconds, double fadeSeconds);

class FadeOut {
 public:
  // The fade starts startFrame frames into the song and lasts fadeFrames; with fadeFrames 0 the
  // song stops dead at startFrame.
  FadeOut(std::size_t startFrame, std::size_t fadeFrames) : start_(startFrame), length_(fadeFrames) {}
  static FadeOut forSeconds(double lengthSeconds, double fadeSeconds, int rate);

  // The gain of frame as a fraction gainNumerator(frame) / gainDenominator(): integers, so the
  // same song fades to the same samples everywhere.
  std::uint64_t gainNumerator(std::size_t frame) const;
  std::uint64_t gainDenominator() const { return length_ == 0 ? 1 : length_; }
  // Frames after the end of the fade are silent.
  std::size_t endFrame() const { return start_ + length_; }

  // Scales the song's next frames (interleaved stereo) and moves on by them.
  void apply(std::span<std::int16_t> stereo);
  // Goes on from frame of the song, as after a seek.
  void seek(std::size_t frame) { position_ = frame; }
  // Frames of the song passed through so far.
  std::size_t position() const { return position_; }

 private:
  std::size_t start_;
  std::size_t length_;
  std::size_t position_ = 0;
};

}  // namespace kantelo::player
