// Sound out through winmm's waveOut on Windows. A ring of buffers is kept queued on the device; a
// feeder thread wakes on the device's event whenever one has played, fills it from the APU and
// queues it again. Nothing is done in a waveOut callback: the device's own thread must never call
// back into waveOut, which can deadlock.
#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>

#include <array>
#include <thread>
#include <vector>

#include "player/audio/audio_out.h"

namespace kantelo::player {
namespace {

// 4 x 16 ms queued: the APU is heard 64 ms after it ran, and a feeder held up by a busy machine
// has 48 ms before the device runs dry.
constexpr std::size_t kBuffers = 4;

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// "waveOutOpen: <Windows' text> (error N)", the text without its closing full stop.
std::string failure(const char* call, MMRESULT result) {
  std::array<wchar_t, MAXERRORLENGTH> text{};
  std::string said;
  if (waveOutGetErrorTextW(result, text.data(), static_cast<UINT>(text.size())) == MMSYSERR_NOERROR)
    said = utf8(text.data());
  while (!said.empty() && (said.back() == '.' || said.back() == ' ')) said.pop_back();
  if (said.empty()) said = "no description";
  return std::string(call) + ": " + said + " (error " + std::to_string(result) + ")";
}

}  // namespace

struct AudioOut::Device {
  HWAVEOUT wave = nullptr;
  HANDLE played = nullptr;  // set by the device whenever a buffer is done (auto-reset)
  std::array<std::vector<std::int16_t>, kBuffers> samples;
  std::array<WAVEHDR, kBuffers> headers{};
  std::atomic<bool> stop{false};
  std::thread feeder;

  // Opens the device named name (the wave mapper, Windows' default, when empty); the reason when
  // it cannot.
  std::string open(const std::string& name) {
    UINT id = WAVE_MAPPER;
    if (!name.empty()) {
      const UINT count = waveOutGetNumDevs();
      for (id = 0; id < count; ++id) {
        WAVEOUTCAPSW caps{};
        if (waveOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR && utf8(caps.szPname) == name)
          break;
      }
      if (id == count) return "no output device named \"" + name + "\"";
    }
    played = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!played) return "CreateEvent: Windows error " + std::to_string(GetLastError());
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kChannels;
    format.nSamplesPerSec = kFrequency;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(kChannels * sizeof(std::int16_t));
    format.nAvgBytesPerSec = kFrequency * format.nBlockAlign;
    const MMRESULT result =
        waveOutOpen(&wave, id, &format, reinterpret_cast<DWORD_PTR>(played), 0, CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) {
      wave = nullptr;
      return failure("waveOutOpen", result);
    }
    return {};
  }

  // Fills buffer i from the APU and queues it.
  void queue(AudioOut& out, std::size_t i) {
    out.pull(samples[i].data(), kBufferFrames);
    headers[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    waveOutWrite(wave, &headers[i], sizeof(WAVEHDR));
  }

  void start(AudioOut& out) {
    for (std::size_t i = 0; i < kBuffers; ++i) {
      samples[i].assign(kBufferFrames * kChannels, 0);
      headers[i].lpData = reinterpret_cast<LPSTR>(samples[i].data());
      headers[i].dwBufferLength = static_cast<DWORD>(samples[i].size() * sizeof(std::int16_t));
      waveOutPrepareHeader(wave, &headers[i], sizeof(WAVEHDR));
    }
    for (std::size_t i = 0; i < kBuffers; ++i) queue(out, i);
    feeder = std::thread([this, &out] {
      // A late refill is heard as a gap: the feeder goes before the program's own threads.
      SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
      // Buffers play in the order they were queued, so the next one done is always the oldest.
      std::size_t next = 0;
      while (WaitForSingleObject(played, INFINITE) == WAIT_OBJECT_0 && !stop) {
        while (!stop && (headers[next].dwFlags & WHDR_DONE)) {
          queue(out, next);
          next = (next + 1) % kBuffers;
        }
      }
    });
  }

  ~Device() {
    if (feeder.joinable()) {
      stop = true;
      SetEvent(played);
      feeder.join();
    }
    if (wave) {
      waveOutReset(wave);  // hands back every queued buffer
      for (WAVEHDR& header : headers)
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave, &header, sizeof(WAVEHDR));
      waveOutClose(wave);
    }
    if (played) CloseHandle(played);
  }
};

AudioOut::AudioOut(RealTimeApu& apu, const std::string& device)
    : apu_(apu), device_(std::make_unique<Device>()) {
  const std::string reason = device_->open(device);
  if (reason.empty()) {
    device_->start(*this);
  } else {
    playSilently(reason, false);
  }
}

AudioOut::~AudioOut() {
  stop();
}

void AudioOut::stop() {
  device_.reset();
  if (pacing_) apu_.stopPacing();
}

bool AudioOut::running() const {
  return device_ && device_->wave != nullptr;
}

}  // namespace kantelo::player
