#pragma once
// The boot ROM's (IPL) transfer protocol as both ends see it: the values it shows while it waits
// and the host's opening kick. The host's steps are in ipl_transfer.h; the virtual APU's ROM in
// emu/boot_rom.asm speaks the same protocol from the other side.

#include <cstdint>

namespace kantelo::ipl {

// Port 0 and port 1 while the ROM waits for a transfer, after reset or after a program handed the
// APU back to it.
inline constexpr std::uint8_t kReadyPort0 = 0xAA;
inline constexpr std::uint8_t kReadyPort1 = 0xBB;
// The host's first kick, which the ROM echoes on port 0 to open a transfer.
inline constexpr std::uint8_t kOpenKick = 0xCC;
// Where a program jumps to hand the APU back to the ROM, which then shows the ready values again.
inline constexpr std::uint16_t kReadyEntry = 0xFFC9;

}  // namespace kantelo::ipl
