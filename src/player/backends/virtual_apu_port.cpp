/*
 * Runs the emulated APU for a fixed time before each valid port access. The block and indexed
 * writes are built from those same accesses, so polling for an echo is itself what moves the APU
 * on to give it.
 */
#include "player/backends/virtual_apu_port.h"

#include "emu/state.h"
#include "player/snapshot_file.h"

namespace kantelo::player {

std::int32_t VirtualApuPort::ReadSPC700(std::int32_t port) {
  if (!isPort(port)) return 0;
  apu_.run(kCyclesPerAccess);
  return apu_.readPort(port);
}

void VirtualApuPort::WriteSPC700(std::int32_t port, std::int32_t value) {
  if (!isPort(port)) return;
  apu_.run(kCyclesPerAccess);
  apu_.writePort(port, static_cast<std::uint8_t>(value));
}

void VirtualApuPort::ResetAPU() {
  apu_.reset();
}

void VirtualApuPort::SetPort0(std::int32_t index) {
  index_ = static_cast<std::uint8_t>(index);
}

bool VirtualApuPort::handshake() {
  WriteSPC700(0, index_);
  // Each read adds 2 cycles, so the wait gives up after 1024 / 2 = 512 reads.
  for (std::uint64_t waited = 0; waited < kEchoTimeoutCycles; waited += kCyclesPerAccess) {
    if (ReadSPC700(0) == index_) {
      // The index is eight bits wide: 255 is followed by 0.
      ++index_;
      return true;
    }
  }
  return false;
}

std::int32_t VirtualApuPort::Write16bytes(const Block16& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    WriteSPC700(1, bytes[i]);
    if (!handshake()) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

std::int32_t VirtualApuPort::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  WriteSPC700(port, value);
  return handshake() ? 0 : 1;
}

std::optional<std::vector<std::uint8_t>> VirtualApuPort::stateSnapshot() {
  return snapshotFile(emu::captureState(apu_));
}

}  // namespace kantelo::player
