#pragma once
// The APU's state as an SPC file: what kantelo-cli load --resume-snapshot saves, and what a render
// puts straight into the APU.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "emu/state.h"

namespace kantelo::player {

// The 66048-byte file: signature, "no tags" mark, registers, RAM, DSP registers, extra RAM.
std::vector<std::uint8_t> snapshotFile(const emu::ApuState& state);
// Written whole or not at all (WholeFile); KanteloError 75 when the file cannot be written.
void saveSnapshot(const emu::Apu& apu, const std::filesystem::path& path);

// The state a snapshot file holds; bytes beyond the end of a short file read as 0.
emu::ApuState stateFromSnapshot(std::span<const std::uint8_t> file);

}  // namespace kantelo::player
