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
// The snapshot file given the tags of the song file its state was loaded from, so that a saved
// state keeps the song's titles, artist, length and fade: the tag mark and the ID666 fields ($23,
// $2E-$FF) and, when the song has one, the extended tag after the state, as that file holds them.
// The state's own bytes are left as they are.
std::vector<std::uint8_t> withTagsOf(std::vector<std::uint8_t> snapshot, std::span<const std::uint8_t> song);
// Written whole or not at all (WholeFile); KanteloError 75 when the file cannot be written.
void saveSnapshot(const emu::Apu& apu, const std::filesystem::path& path);

// The state a snapshot file holds; bytes beyond the end of a short file read as 0.
emu::ApuState stateFromSnapshot(std::span<const std::uint8_t> file);

}  // namespace kantelo::player
