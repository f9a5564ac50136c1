#pragma once
// The port library APU_DLL, bound by name at its first use: libAPU_DLL.so (APU_DLL.DLL on Windows)
// beside the executable, then the loader's normal search. Each function is looked up at its first
// call, so a library that lacks one function still serves the others; a library or function that
// cannot be bound fails the calling operation; bindAll binds them all at once, for an operation that
// needs every one of them. A bound library is never unloaded: its own threads (the virtual APU's
// pacing, a hardware library's) may still be running.
//
// On 32-bit Windows a function is looked up by its plain name, then by the names a compiler gives a
// __stdcall export, _ReadSPC700@4 and ReadSPC700@4; and it is called so that the stack comes back
// whole whether it pops its arguments (__stdcall) or leaves them (__cdecl).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "port/apu_inspector.h"
#include "port/port_functions.h"
#include "port/port_library.h"

namespace kantelo {

class DynamicPortLibrary final : public ApuPortLibrary, public ApuInspector {
 public:
  // libraryPath: an explicit library to bind instead of the search; empty for the search.
  explicit DynamicPortLibrary(std::string libraryPath = {});
  ~DynamicPortLibrary() override = default;
  DynamicPortLibrary(const DynamicPortLibrary&) = delete;
  DynamicPortLibrary& operator=(const DynamicPortLibrary&) = delete;

  std::int32_t ReadSPC700(std::int32_t port) override;
  void WriteSPC700(std::int32_t port, std::int32_t value) override;
  void ResetAPU() override;
  void SetPort0(std::int32_t index) override;
  std::int32_t Write16bytes(const Block16& bytes) override;
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override;
  // Binds the library and all six functions now: the load's first step.
  void bindAll() override;

  // The library's optional notice about the sound (the virtual APU's "no sound device"), or empty:
  // while the library is not bound yet, when it lacks the extra function, and while the sound
  // plays. Never binds the library and never fails.
  std::string audioNotice();
  // Sets the fade at a song's end on the virtual APU's sound (see KanteloSetFadeFn; a negative
  // start takes it away). False, and nothing done, when the library is not bound yet or lacks the
  // extra function: a hardware library plays on, and the caller simply moves on when time is up.
  bool setFade(int startFrames, int fadeFrames) override;

  // The board model of the virtual APU's library (see KanteloSetBoardFn), in seconds per call; a
  // negative access cost turns it off. False when the library is not bound yet or lacks it.
  bool setBoard(double access, double block16, double wp0i);
  // The virtual APU's cycles since it started; empty when not bound yet, not started or not there.
  std::optional<std::uint64_t> apuCycles();

  // ApuInspector, through the virtual APU's optional functions: empty or false while the library is
  // not bound yet or lacks them (hardware's library). Never binds the library and never fails.
  std::optional<std::array<std::uint8_t, 128>> dspRegisters() override;
  std::optional<std::vector<std::uint8_t>> stateSnapshot() override;
  bool setVoiceMute(std::uint8_t voices) override;

 private:
  // The optional functions beyond the six, looked up once each after the library is bound.
  enum class Extra {
    AudioNotice,
    DspRegisters,
    StateSnapshot,
    SetVoiceMute,
    SetFade,
    SetBoard,
    ApuCycles,
    Count
  };
  void* extra(Extra which);

  // The address of one function, binding the library and the function on first use; throws
  // KanteloError 48 or 453.
  void* bound(PortFn f);
  void openLibrary();
  // Calls the function f with the arguments as 32-bit words; Fn is its signature in apu_dll_abi.h.
  template <class Fn, class... Args>
  std::int32_t call(PortFn f, Args... args);

  std::string libraryPath_;
  void* library_ = nullptr;
  std::array<void*, kPortFnCount> functions_{};
  std::array<void*, static_cast<std::size_t>(Extra::Count)> extras_{};
  std::array<bool, static_cast<std::size_t>(Extra::Count)> extrasLooked_{};
};

}  // namespace kantelo
