#pragma once
// Sound out for the real-time virtual APU: SDL's audio device pulls 32 kHz stereo 16-bit frames,
// and each pull runs the APU for exactly the frames it asks for, so the device's clock is the
// APU's clock. Without a device, SDL's "dummy" driver pulls at the same rate and the sound goes
// nowhere: the APU still keeps real time.

#include <SDL2/SDL.h>

#include <string>

#include "player/real_time_apu.h"

namespace kantelo::player {

class AudioOut {
 public:
  static constexpr int kFrequency = 32000;
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 512;  // 16 ms a pull

  // Opens the default device (or the dummy driver) and starts pulling from apu.
  explicit AudioOut(RealTimeApu& apu);
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // True while a device (real or dummy) pulls samples; false only when SDL could open neither.
  bool running() const { return device_ != 0; }
  // Stops and restarts the pulls, and with them the APU's time.
  void setPaused(bool paused);
  // True when no real device could be opened and the dummy driver keeps time silently.
  bool silent() const { return silent_; }

 private:
  static void SDLCALL pull(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID open();

  RealTimeApu& apu_;
  bool silent_ = false;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace kantelo::player
