// Sound out through SDL2's audio device. Without a device, SDL's "dummy" driver pulls at the same
// rate and the sound goes nowhere: the APU still keeps real time.
#include <SDL2/SDL.h>

#include <tuple>
#include <type_traits>

#include "player/audio/audio_out.h"
#include "player/shared_library.h"

namespace kantelo::player {
namespace {

// SDL and the sound, display and input libraries it links are opened when a device is.
SharedLibrary sdl{"libSDL2-2.0.so.0"};
KANTELO_LAZY_FUNCTION(sdl, SDL_GetError);
KANTELO_LAZY_FUNCTION(sdl, SDL_SetHint);
KANTELO_LAZY_FUNCTION(sdl, SDL_InitSubSystem);
KANTELO_LAZY_FUNCTION(sdl, SDL_QuitSubSystem);
KANTELO_LAZY_FUNCTION(sdl, SDL_AudioInit);
KANTELO_LAZY_FUNCTION(sdl, SDL_AudioQuit);
KANTELO_LAZY_FUNCTION(sdl, SDL_OpenAudioDevice);
KANTELO_LAZY_FUNCTION(sdl, SDL_PauseAudioDevice);
KANTELO_LAZY_FUNCTION(sdl, SDL_CloseAudioDevice);

// The format record SDL_OpenAudioDevice takes (what we ask for) and fills in (what the device
// gives), named after the call it belongs to.
template <class R, class... Args>
std::tuple<Args...> parametersOf(R (*)(Args...));
using DeviceFormat = std::remove_cv_t<
    std::remove_pointer_t<std::tuple_element_t<2, decltype(parametersOf(&::SDL_OpenAudioDevice))>>>;

}  // namespace

struct AudioOut::Device {
  SDL_AudioDeviceID id = 0;

  static void SDLCALL pull(void* self, Uint8* stream, int bytes) {
    const auto frames = static_cast<std::size_t>(bytes) / (kChannels * sizeof(std::int16_t));
    static_cast<AudioOut*>(self)->pull(reinterpret_cast<std::int16_t*>(stream), frames);
  }

  static SDL_AudioDeviceID open(AudioOut* out, const char* name) {
    DeviceFormat want{};
    want.freq = kFrequency;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &Device::pull;
    want.userdata = out;
    DeviceFormat have{};
    // No changes allowed: SDL converts to whatever the device plays, so the APU always renders
    // exactly 32000 stereo frames a second.
    return SDL_OpenAudioDevice(name, 0, &want, &have, 0);
  }
};

AudioOut::AudioOut(RealTimeApu& apu, const std::string& device)
    : apu_(apu), device_(std::make_unique<Device>()) {
  if (!sdl.open()) {
    playSilently(sdl.error(), false);
    return;
  }
  // SDL would install its own SIGINT and SIGTERM handlers, which only post a quit event nobody
  // reads: the program (or the program that bound this library) could then no longer be ended from
  // a terminal or by kill. The signals stay the program's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    device_->id = Device::open(this, device.empty() ? nullptr : device.c_str());
  if (device_->id == 0) {
    const std::string reason = SDL_GetError();
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0) device_->id = Device::open(this, nullptr);
    playSilently(reason, device_->id != 0);
  }
  if (device_->id != 0) SDL_PauseAudioDevice(device_->id, 0);
}

AudioOut::~AudioOut() {
  stop();
}

void AudioOut::stop() {
  if (!device_) return;
  if (device_->id != 0) SDL_CloseAudioDevice(device_->id);  // waits for a pull in progress
  device_.reset();
  if (sdl.open()) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (pacing_) apu_.stopPacing();
}

bool AudioOut::running() const {
  return device_ && device_->id != 0;
}

}  // namespace kantelo::player
