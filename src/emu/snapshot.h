#pragma once
// The APU's state in the SPC file layout: saveSnapshot writes what a snapshot file holds, loadState
// puts such a state straight into the APU (no upload through the boot ROM).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "emu/apu.h"

namespace kantelo::emu {

// A file that cannot be written.
inline constexpr std::int32_t kErrPathFileAccess = 75;

inline constexpr std::size_t kSnapshotSize = 0x10200;  // header, RAM, DSP registers, extra RAM; no tags

struct ApuState {
  Spc700Regs regs{};
  // RAM as the snapshot records it: $F0-$FF hold the I/O registers as the CPU would read them,
  // except the write-only ones, which hold their last value: $F0, $F1 and the timer targets $FA-$FC.
  std::array<std::uint8_t, 0x10000> ram{};
  std::array<std::uint8_t, 128> dsp{};
  std::array<std::uint8_t, 64> extraRam{};  // the RAM under the boot ROM, $FFC0-$FFFF
};

// The state now. ram is the true RAM (the bytes under the boot ROM, not the ROM), with the I/O page
// as above: $F4-$F7 the input ports, $FD-$FF the timer counters (not cleared by looking).
ApuState captureState(const Apu& apu);
// The 66048-byte file: signature, "no tags" mark, registers, RAM, DSP registers, extra RAM.
std::vector<std::uint8_t> snapshotFile(const ApuState& state);
// Raises KanteloError kErrPathFileAccess when the file cannot be written.
void saveSnapshot(const Apu& apu, const std::filesystem::path& path);

// The state a snapshot file holds; bytes beyond the end of a short file read as 0.
ApuState stateFromSnapshot(std::span<const std::uint8_t> file);
// Puts state into the APU as the hardware would hold it: registers (a halted CPU wakes), RAM (with
// the extra RAM under the boot ROM when CONTROL enables the ROM), DSP registers, and the I/O page
// from RAM $F0-$FF: CONTROL's timer and ROM bits, DSP address, input ports, $F8/$F9, timer targets
// and counters. The output ports read 0 and the timers' inner stages start at 0.
void loadState(Apu& apu, const ApuState& state);

}  // namespace kantelo::emu
