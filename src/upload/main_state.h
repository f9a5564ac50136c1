#pragma once
// What the main window owns and every load reads or writes; it outlives a load.

#include <array>
#include <cstdint>
#include <string>

namespace kantelo {

enum EchoClear : std::int32_t { kEchoClearAuto = 0, kEchoClearYes = 1, kEchoClearNo = 2 };

// Whether a byte of the echo region is zeroed, given the mode and the file's FLG. Auto clears when
// bit 5 is clear: the song lets the DSP write its echo buffer, so the bytes there are no data.
inline bool echoClearApplies(std::int32_t mode, std::uint8_t fileFlg) {
  return mode == kEchoClearYes || (mode == kEchoClearAuto && (fileFlg & 0x20) == 0);
}

struct MainState {
  std::array<std::uint8_t, 128> DSPRegs{};    // the last file's DSP registers as prepared
  std::array<std::uint8_t, 4> SavedPorts{};   // the last file's port bytes $F4-$F7
  std::int32_t TransferCounter = 0;           // port bytes since the rate meter's last tick
  std::int32_t EchoClearMode = kEchoClearNo;  // read afresh for every byte it governs
  std::string strPrevSPCFile;                 // what Load Previous loads
};

}  // namespace kantelo
