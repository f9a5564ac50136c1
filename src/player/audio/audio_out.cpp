#include "player/audio/audio_out.h"

#include <cstdio>

namespace kantelo::player {

void AudioOut::pull(std::int16_t* stereo, std::size_t frames) {
  apu_.render(stereo, frames);
  pulled_ += frames;
}

void AudioOut::playSilently(const std::string& reason, bool paced) {
  silent_ = true;
  // The same words on every system, so a user (and a test) reads one line whatever the backend.
  notice_ = "no audio device (" + reason + "); the virtual APU plays silently in real time";
  std::fprintf(stderr, "Kantelo: %s\n", notice_.c_str());
  if (!paced) {
    apu_.startPacing(kPacingPeriod);
    pacing_ = true;
  }
}

}  // namespace kantelo::player
