// APU_DLL on the virtual APU: the six functions of the port library, running the APU in real time.
// One APU per loaded library, created at the first call; calls from any thread are serialised.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>

#include "base/clock.h"
#include "player/audio/audio_out.h"
#include "player/backends/board_costs.h"
#include "player/backends/real_time_apu.h"
#include "port/apu_dll_abi.h"

#ifdef _WIN32
#define APU_DLL_EXPORT extern "C" __attribute__((dllexport))  // MinGW-w64 and clang both take it
#else
#define APU_DLL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// What KanteloAudioNotice reports: nothing until the APU has started, then whether it is heard.
enum class Sound { NotStarted, Heard, Silent };
std::atomic<Sound> g_sound{Sound::NotStarted};

// The audio device pulls the APU along in real time; without one (or in a build without sound) the
// audio out keeps the APU's time with its pacing thread instead.
struct Device {
  kantelo::SteadyClock clock;
  kantelo::player::RealTimeApu apu{clock};
  kantelo::player::AudioOut audio{apu};
  Device() {
    apu.setBoard(boardFromEnvironment());
    g_sound = audio.silent() ? Sound::Silent : Sound::Heard;
  }

  // The board model keeps the hardware's time, so it is what a host sees unless told otherwise.
  static std::optional<kantelo::player::BoardCosts> boardFromEnvironment() {
    const char* text = std::getenv(kantelo::player::kBoardEnvironment);
    if (!text || !*text) return kantelo::player::BoardCosts::parallelPort();
    try {
      return kantelo::player::parseBoard(text);
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "APU_DLL: %s; the parallel-port board it is\n", e.what());
      return kantelo::player::BoardCosts::parallelPort();
    }
  }
};

kantelo::player::RealTimeApu& device() {
#ifdef _WIN32
  // Never destroyed. Windows runs a DLL's static destructors from DllMain, under the loader lock: at
  // process exit after it has ended every other thread, on an unload while they still run, and a
  // thread cannot end while another holds that lock. Joining the pacing or the sound's feeder
  // thread there hangs, so they run until the process ends them.
  static Device* d = new Device;
  return d->apu;
#else
  static Device d;
  return d.apu;
#endif
}

}  // namespace

APU_DLL_EXPORT int APU_DLL_CALL ReadSPC700(int port) {
  return device().ReadSPC700(port);
}

APU_DLL_EXPORT void APU_DLL_CALL WriteSPC700(int port, int value) {
  device().WriteSPC700(port, value);
}

APU_DLL_EXPORT void APU_DLL_CALL ResetAPU(void) {
  device().ResetAPU();
}

APU_DLL_EXPORT void APU_DLL_CALL SetPort0(int index) {
  device().SetPort0(index);
}

APU_DLL_EXPORT int APU_DLL_CALL Write16bytes(unsigned char b0, unsigned char b1, unsigned char b2,
                                             unsigned char b3, unsigned char b4, unsigned char b5,
                                             unsigned char b6, unsigned char b7, unsigned char b8,
                                             unsigned char b9, unsigned char b10, unsigned char b11,
                                             unsigned char b12, unsigned char b13, unsigned char b14,
                                             unsigned char b15) {
  return device().Write16bytes({b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15});
}

APU_DLL_EXPORT int APU_DLL_CALL WriteSPC700_WP0I(int port, int value) {
  return device().WriteSPC700_WP0I(port, value);
}

// Beyond the six functions, and looked up only if present: a line for the user about the sound,
// null until the first port call has started the APU, empty while a sound device plays it.
APU_DLL_EXPORT const char* APU_DLL_CALL KanteloAudioNotice(void) {
  switch (g_sound.load()) {
    case Sound::NotStarted:
      return nullptr;
    case Sound::Heard:
      return "";
    case Sound::Silent:
      break;
  }
  return "No sound device: the virtual APU plays silently";
}

// Also beyond the six: a look inside the running APU for a voice view and "save state". None of
// them starts the APU, so a view polling before the first load costs nothing.
APU_DLL_EXPORT int APU_DLL_CALL KanteloDspRegisters(unsigned char* registers) {
  if (g_sound.load() == Sound::NotStarted || !registers) return 0;
  const auto now = device().dspRegisters();
  std::copy(now->begin(), now->end(), registers);
  return 1;
}

APU_DLL_EXPORT int APU_DLL_CALL KanteloStateSnapshot(unsigned char* file, int size) {
  if (g_sound.load() == Sound::NotStarted) return 0;
  const auto bytes = device().stateSnapshot();
  if (file && size >= static_cast<int>(bytes->size())) std::copy(bytes->begin(), bytes->end(), file);
  return static_cast<int>(bytes->size());
}

APU_DLL_EXPORT int APU_DLL_CALL KanteloSetVoiceMute(int voices) {
  if (g_sound.load() == Sound::NotStarted) return 0;
  return device().setVoiceMute(static_cast<std::uint8_t>(voices)) ? 1 : 0;
}

APU_DLL_EXPORT void APU_DLL_CALL KanteloSetFade(int startFrames, int fadeFrames) {
  device().setFade(startFrames, fadeFrames);
}

APU_DLL_EXPORT int APU_DLL_CALL KanteloSetBoard(int accessNs, int block16Ns, int wp0iNs) {
  constexpr double kNano = 1e-9;
  if (accessNs < 0) {
    device().setBoard(std::nullopt);
  } else {
    device().setBoard(kantelo::player::BoardCosts{accessNs * kNano, std::max(block16Ns, 0) * kNano,
                                                  std::max(wp0iNs, 0) * kNano});
  }
  return 1;
}

APU_DLL_EXPORT int APU_DLL_CALL KanteloApuCycles(unsigned long long* cycles) {
  if (g_sound.load() == Sound::NotStarted || !cycles) return 0;
  *cycles = device().cycles();
  return 1;
}

// The exports keep the signatures the binding looks up.
static_assert(std::is_same_v<decltype(&ReadSPC700), ReadSPC700Fn>);
static_assert(std::is_same_v<decltype(&WriteSPC700), WriteSPC700Fn>);
static_assert(std::is_same_v<decltype(&ResetAPU), ResetAPUFn>);
static_assert(std::is_same_v<decltype(&SetPort0), SetPort0Fn>);
static_assert(std::is_same_v<decltype(&Write16bytes), Write16bytesFn>);
static_assert(std::is_same_v<decltype(&WriteSPC700_WP0I), WriteSPC700_WP0IFn>);
static_assert(std::is_same_v<decltype(&KanteloAudioNotice), KanteloAudioNoticeFn>);
static_assert(std::is_same_v<decltype(&KanteloDspRegisters), KanteloDspRegistersFn>);
static_assert(std::is_same_v<decltype(&KanteloStateSnapshot), KanteloStateSnapshotFn>);
static_assert(std::is_same_v<decltype(&KanteloSetVoiceMute), KanteloSetVoiceMuteFn>);
static_assert(APU_DLL_SNAPSHOT_SIZE == 0x10200);
static_assert(std::is_same_v<decltype(&KanteloSetFade), KanteloSetFadeFn>);
static_assert(std::is_same_v<decltype(&KanteloSetBoard), KanteloSetBoardFn>);
static_assert(std::is_same_v<decltype(&KanteloApuCycles), KanteloApuCyclesFn>);
