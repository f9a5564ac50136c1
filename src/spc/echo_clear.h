#pragma once
// Whether a load zeroes the song's echo buffer: the main window's "Echo Region Clear" options, and
// the command line's --echo-clear.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/dsp_registers.h"

namespace kantelo {

// Held as the signed 32-bit value the window's options stand for: 0 Auto, 1 Yes, 2 No.
enum class EchoClear : std::int32_t { Auto = 0, Yes = 1, No = 2 };

struct EchoClearName {
  std::string_view name;
  EchoClear mode;
};
inline constexpr std::array<EchoClearName, 3> kEchoClearNames = {
    {{"auto", EchoClear::Auto}, {"yes", EchoClear::Yes}, {"no", EchoClear::No}}};

// A mode by its name in kEchoClearNames, and the name of a mode.
constexpr std::optional<EchoClear> echoClearNamed(std::string_view name) {
  for (const EchoClearName& n : kEchoClearNames)
    if (n.name == name) return n.mode;
  return std::nullopt;
}
constexpr std::string_view echoClearName(EchoClear mode) {
  for (const EchoClearName& n : kEchoClearNames)
    if (n.mode == mode) return n.name;
  return {};
}

// The echo region as a song's registers place it (EchoStartOf, EchoSizeOf in prepare_image.h).
inline bool inEchoRegion(std::int32_t start, std::int32_t size, int address) {
  return start <= address && address < start + size;
}

// The byte a song's memory holds for a RAM address ($0000-$FFFF) as the song sees it: at
// $FFC0-$FFFF, with CONTROL ($F1) bit 7 set, the boot ROM shows there and the song's RAM is the 64
// bytes under the ROM; else the RAM itself. The echo clearing zeroes this byte.
inline constexpr int kUnderRomFirst = 0xFFC0;
inline std::uint8_t& songByte(std::array<std::uint8_t, 0x10000>& ram, std::array<std::uint8_t, 64>& underRom,
                              int address) {
  constexpr std::uint8_t kControlBootRom = 0x80;
  if (address >= kUnderRomFirst && (ram[0xF1] & kControlBootRom) != 0)
    return underRom[static_cast<std::size_t>(address - kUnderRomFirst)];
  return ram[static_cast<std::size_t>(address)];
}

// Whether a byte of the echo region is zeroed, given the mode and the file's FLG. Auto clears when
// the song lets the DSP write its echo buffer (FLG bit 5 clear), so the bytes there are no data.
inline bool echoClearApplies(EchoClear mode, std::uint8_t fileFlg) {
  return mode == EchoClear::Yes || (mode == EchoClear::Auto && (fileFlg & dspreg::kFlgEchoWritesOff) == 0);
}

}  // namespace kantelo
