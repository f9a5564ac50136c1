#pragma once
// The port library on the virtual APU, in-process and deterministic: APU time moves only by the
// calls made here, a fixed number of cycles per port access, so the same calls give the same state.

#include <cstdint>

#include "emu/apu.h"
#include "port/apu_inspector.h"
#include "port/port_library.h"

namespace kantelo::player {

class VirtualApuPort final : public ApuPortLibrary, public ApuInspector {
 public:
  // What one port access costs in APU time: a parallel-port bus cycle takes about 1 us, and an
  // access takes two (present the port and value, then strobe or sample), about 2 us, which is
  // 2 SPC700 cycles at 1.024 MHz. The access happens at the end of that time.
  static constexpr std::uint64_t kCyclesPerAccess = 2;
  // Write16bytes and WriteSPC700_WP0I give up on a byte whose echo has not come this many APU
  // cycles (1 ms) after its index was written; the boot ROM answers within about 40.
  static constexpr std::uint64_t kEchoTimeoutCycles = 1024;

  // Ports 0-3; writes to other ports are ignored and reads of them give 0, with no APU time spent.
  std::int32_t ReadSPC700(std::int32_t port) override;
  void WriteSPC700(std::int32_t port, std::int32_t value) override;
  void ResetAPU() override;
  void SetPort0(std::int32_t index) override;
  // Stops at the first byte whose echo does not come and returns its number (1-16); the running
  // index then still holds that byte's index. 0 when all 16 went through.
  std::int32_t Write16bytes(const Block16& bytes) override;
  // 1 when the echo does not come (the running index is then not advanced), else 0.
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override;

  // ApuInspector: always answers.
  std::optional<std::array<std::uint8_t, 128>> dspRegisters() override { return apu_.dspRegisters(); }
  std::optional<std::vector<std::uint8_t>> stateSnapshot() override;
  bool setVoiceMute(std::uint8_t voices) override {
    apu_.setOutputMute(voices);
    return true;
  }
  // This port plays no sound of its own to fade.
  bool setFade(int, int) override { return false; }

  std::uint8_t runningIndex() const { return index_; }
  emu::Apu& apu() { return apu_; }
  const emu::Apu& apu() const { return apu_; }

 private:
  static bool isPort(std::int32_t port) { return port >= 0 && port <= 3; }
  // The running index to port 0 and the wait for its echo; advances the index when it came.
  bool handshake();

  emu::Apu apu_;
  std::uint8_t index_ = 0;
};

}  // namespace kantelo::player
