#pragma once
// What the main window owns and every load reads or writes; it outlives a load.

#include <array>
#include <cstdint>
#include <string>

#include "spc/echo_clear.h"

namespace kantelo {

// How a load sends the RAM from $0100: through the boot ROM's byte handshake, through our fast
// loader (three bytes a handshake in checked and resent blocks), or by whichever of the two a few
// timed port calls before the load say is faster on this port library.
enum class UploadMode { Boot, Fast, Auto };

struct MainState {
  std::array<std::uint8_t, 128> DSPRegs{};   // the last file's DSP registers as prepared
  std::array<std::uint8_t, 4> SavedPorts{};  // the last file's port bytes $F4-$F7
  std::int32_t TransferCounter = 0;          // port bytes since the rate meter's last tick
  EchoClear EchoClearMode = EchoClear::No;   // read afresh for every byte it governs
  std::string strPrevSPCFile;                // what Load Previous loads
  // Read once when a load begins.
  UploadMode uploadMode = UploadMode::Boot;
  // Opt-in: once the RAM is in, our verifier proves what the APU holds and what differs is sent
  // again, before the song is started (in both uploads). Read once when a load begins.
  bool verifyUpload = false;
  // The game tag of the song that may still be playing: set when a load succeeds,
  // cleared when the next load begins (it resets the APU) and by Reset APU. The next load's
  // hand-over to the boot ROM is keyed on it, never on a failed load's tags.
  std::string runningGame;
};

}  // namespace kantelo
