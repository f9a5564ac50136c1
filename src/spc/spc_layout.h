#pragma once
// Where an SPC file keeps what it holds: byte offsets from the start of the file. The reader, the
// tag reader and the snapshot writer all take their positions from here.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kantelo::spc_layout {

inline constexpr std::string_view kSignature = "SNES-SPC700 Sound File Data v0.30";
inline constexpr std::size_t kMarks = 0x21;  // 26, 26, then 26 = ID666 tag present or 27 = none
inline constexpr std::uint8_t kMark = 26;
inline constexpr std::uint8_t kNoTagMark = 27;
inline constexpr std::size_t kVersion = 0x24;  // minor version, 30
inline constexpr std::uint8_t kMinorVersion = 30;

// The CPU registers in this order: PC low, PC high, A, X, Y, PSW, SP.
inline constexpr std::size_t kRegisters = 0x25;
inline constexpr std::size_t kRegisterCount = 7;

// The ID666 tag's fixed text fields, 32 bytes each.
inline constexpr std::size_t kSongTitle = 0x2E;
inline constexpr std::size_t kGameTitle = 0x4E;
inline constexpr std::size_t kArtist = 0xB1;  // one byte after $B0, which is never text
inline constexpr std::size_t kTagTextLength = 32;

inline constexpr std::size_t kRam = 0x100;             // 64 KiB of audio RAM by APU address
inline constexpr std::size_t kDspRegisters = 0x10100;  // the S-DSP's 128 registers
inline constexpr std::size_t kExtraRam = 0x101C0;      // the 64 bytes of RAM under the boot ROM
inline constexpr std::size_t kSnapshotSize = 0x10200;  // everything above; the tags end before it

// The extended tag: "xid6", a 32-bit little-endian length, then the items.
inline constexpr std::size_t kExtendedTag = 0x10200;
inline constexpr std::size_t kExtendedTagItems = 0x10208;
// The most of the extended tag's items that is read, whatever length its header claims: far more
// than the few dozen short items a tag holds, and a bound on what a crafted length can make us read.
inline constexpr std::size_t kExtendedTagLimit = 0x10000;

}  // namespace kantelo::spc_layout
