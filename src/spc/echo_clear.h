#pragma once
// Whether a load zeroes the song's echo buffer: the main window's "Echo Region Clear" options, and
// the command line's --echo-clear.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/dsp_registers.h"

namespace kantelo {

enum EchoClear : std::int32_t { kEchoClearAuto = 0, kEchoClearYes = 1, kEchoClearNo = 2 };

struct EchoClearName {
  std::string_view name;
  EchoClear mode;
};
inline constexpr std::array<EchoClearName, 3> kEchoClearNames = {
    {{"auto", kEchoClearAuto}, {"yes", kEchoClearYes}, {"no", kEchoClearNo}}};

// Whether a byte of the echo region is zeroed, given the mode and the file's FLG. Auto clears when
// the song lets the DSP write its echo buffer (FLG bit 5 clear), so the bytes there are no data.
inline bool echoClearApplies(std::int32_t mode, std::uint8_t fileFlg) {
  return mode == kEchoClearYes || (mode == kEchoClearAuto && (fileFlg & dspreg::kFlgEchoWritesOff) == 0);
}

}  // namespace kantelo
