#pragma once
// The virtual APU's boot ROM, our own (annotated listing: boot_rom.asm). It takes blocks of bytes into
// RAM and jumps to an address through the four ports, by the IPL block-transfer protocol.

#include <array>
#include <cstdint>

namespace kantelo::emu {

inline constexpr std::uint16_t kBootRomBase = 0xFFC0;
// Programs branch here to give the APU back to the ROM: it shows $AA/$BB and waits for $CC.
inline constexpr std::uint16_t kBootRomReadyEntry = 0xFFC9;

extern const std::array<std::uint8_t, 64> kBootRom;

}  // namespace kantelo::emu
