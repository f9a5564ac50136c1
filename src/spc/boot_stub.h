#pragma once
// The two SPC700 programs the upload carries, as the code sees them. The boot stub (resource BOOT,
// listing resources/boot_stub.asm) restores what the RAM transfer cannot and returns into the song;
// the image preparation fills the bytes named here from the snapshot. The DSP loader (resource DSP,
// listing resources/dsp_loader.asm) loads the 128 DSP registers and is sent unchanged.
//
// Offsets count from the stub's first byte; each names the immediate the listing writes as <name>.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kantelo {

// The stub's template, and the program in it that goes into the song's RAM (the rest is padding).
inline constexpr std::size_t kStubTemplateLength = 80;
inline constexpr std::int32_t kStubLength = 77;

// The snapshot's RAM bytes the stub writes back: $00/$01 (the boot ROM's pointer while RAM is sent),
// the timer targets, CONTROL, and the port bytes it waits to read on ports 0-3 (<$F4>..<$F7>).
inline constexpr std::size_t kStubRam00 = 1;
inline constexpr std::size_t kStubRam01 = 4;
inline constexpr std::size_t kStubTimer2Target = 7;   // $FC
inline constexpr std::size_t kStubTimer1Target = 10;  // $FB
inline constexpr std::size_t kStubTimer0Target = 13;  // $FA
inline constexpr std::size_t kStubControl = 16;       // $F1
inline constexpr std::array<std::size_t, 4> kStubPorts = {25, 31, 37, 43};
// The file's FLG and KON, held back while RAM is sent; the upload reads the FLG byte's bit 5.
inline constexpr std::size_t kStubFileFlg = 56;
inline constexpr std::size_t kStubFileKon = 62;
inline constexpr std::size_t kStubDspAddress = 65;  // $F2, the DSP register the song had selected
inline constexpr std::size_t kStubSP = 68;          // SP - 3, below the return frame
inline constexpr std::size_t kStubA = 71;
inline constexpr std::size_t kStubY = 73;
inline constexpr std::size_t kStubX = 75;

// The stub's last instruction, the RETI into the song.
inline constexpr std::size_t kStubReti = 76;
// What the stub shows on port 0 once it runs and waits for the snapshot's port bytes.
inline constexpr std::uint8_t kStubReady = 0x53;
// Once it has read them all it replaces that with its hand-over mark, a timer counter's value (0-15,
// never kStubReady), and runs straight on into the song: port 0 leaving kStubReady is the sign that
// the song resumed.
inline constexpr std::size_t kStubHandoverMark = 50;

inline constexpr std::size_t kDspLoaderLength = 16;

}  // namespace kantelo
