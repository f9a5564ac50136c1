#pragma once
// Sound out for the real-time virtual APU. A sound device pulls 32 kHz stereo 16-bit frames, and
// each pull runs the APU for exactly the frames it asks for, so the device's clock is the APU's
// clock. Without a device the APU still keeps real time, silently, and the notice says why.
//
// One implementation per build, chosen by CMake: SDL2 (audio_out_sdl.cpp), winmm's waveOut on
// Windows (audio_out_winmm.cpp), or none at all (audio_out_none.cpp). This header names no type of
// any of them.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "player/backends/real_time_apu.h"

namespace kantelo::player {

class AudioOut {
 public:
  static constexpr int kFrequency = 32000;
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 512;  // 16 ms a pull
  // How often the APU is brought up to wall time when no device pulls it: 1 ms is 1024 cycles, so
  // a program polling the ports never waits long for the APU to move.
  static constexpr std::chrono::milliseconds kPacingPeriod{1};

  // Opens the output device named device (the system's default when empty) and starts it pulling
  // from apu. When no device can be opened, the APU is kept in real time without sound and the
  // reason is written to standard error once.
  explicit AudioOut(RealTimeApu& apu, const std::string& device = {});
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Closes the device or ends the pacing (as destruction does); the APU then moves only with port
  // calls, and framesPulled stays as it is.
  void stop();

  // True while a device pulls samples (with SDL, also its stand-in "dummy" driver, which keeps time
  // without sound); false when a pacing thread keeps the APU's time instead.
  bool running() const;
  // True when no real device could be opened: what the APU plays goes nowhere.
  bool silent() const { return silent_; }
  // Why the APU plays silently; empty while a device plays it.
  const std::string& notice() const { return notice_; }
  // Stereo frames the device has taken from the APU since it opened.
  std::uint64_t framesPulled() const { return pulled_.load(); }

 private:
  struct Device;  // what the implementation keeps of its device

  // What a device's pull does: the APU renders frames into stereo.
  void pull(std::int16_t* stereo, std::size_t frames);
  // No device: keeps the reason (and tells it), and starts pacing unless a stand-in pulls.
  void playSilently(const std::string& reason, bool paced);

  RealTimeApu& apu_;
  bool silent_ = false;
  bool pacing_ = false;
  std::string notice_;
  std::atomic<std::uint64_t> pulled_{0};
  std::unique_ptr<Device> device_;
};

}  // namespace kantelo::player
