// A build without sound out: the APU keeps real time silently.
#include "player/audio/audio_out.h"

namespace kantelo::player {

struct AudioOut::Device {};

AudioOut::AudioOut(RealTimeApu& apu, const std::string&) : apu_(apu) {
  playSilently("built without sound", false);
}

AudioOut::~AudioOut() {
  stop();
}

void AudioOut::stop() {
  apu_.stopPacing();
}

bool AudioOut::running() const {
  return false;
}

}  // namespace kantelo::player
