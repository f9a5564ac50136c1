#include "player/audio/audio_out.h"

#include <cstdint>
#include <cstdio>
#include <tuple>
#include <type_traits>

namespace kantelo::player {
namespace {

// The format record SDL_OpenAudioDevice takes (what we ask for) and fills in (what the device
// gives), named after the call it belongs to.
template <class R, class... Args>
std::tuple<Args...> parametersOf(R (*)(Args...));
using DeviceFormat = std::remove_cv_t<
    std::remove_pointer_t<std::tuple_element_t<2, decltype(parametersOf(&SDL_OpenAudioDevice))>>>;

}  // namespace

AudioOut::AudioOut(RealTimeApu& apu) : apu_(apu) {
  // SDL would install its own SIGINT and SIGTERM handlers, which only post a quit event nobody
  // reads: the program (or the program that bound this library) could then no longer be ended from
  // a terminal or by kill. The signals stay the program's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) device_ = open();
  if (device_ == 0) {
    std::fprintf(stderr, "Kantelo: no audio device (%s); the virtual APU plays silently in real time\n",
                 SDL_GetError());
    silent_ = true;
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0) device_ = open();
  }
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a pull in progress
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::setPaused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

SDL_AudioDeviceID AudioOut::open() {
  DeviceFormat want{};
  want.freq = kFrequency;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &AudioOut::pull;
  want.userdata = this;
  DeviceFormat have{};
  // No changes allowed: SDL converts to whatever the device plays, so the APU always renders
  // exactly 32000 stereo frames a second.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void SDLCALL AudioOut::pull(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOut*>(self);
  const auto frames = static_cast<std::size_t>(bytes) / (kChannels * sizeof(std::int16_t));
  out->apu_.render(reinterpret_cast<std::int16_t*>(stream), frames);
}

}  // namespace kantelo::player
