#pragma once
// Recording a song from the deterministic virtual APU: after a real upload through the boot ROM
// (the load), or with the file's state put straight into the APU. Used by kantelo-cli render, the
// oracle comparison and the benchmark.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "emu/apu.h"
#include "spc/echo_clear.h"

namespace kantelo::player {

inline constexpr int kOutputRate = 32000;

struct RenderOptions {
  double seconds = 10.0;
  std::int32_t echoClear = kEchoClearNo;  // EchoClear: Auto, Yes or No
  bool direct = false;                    // the file's state straight into the APU, no upload
};

// Puts an SPC file's state into apu as it was recorded, the echo region cleared as echoClear says
// (Auto: when FLG bit 5, echo writes disabled, is clear). The DSP starts from its registers with
// its inner state cleared, at the first clock of a sample, as the song's next instruction runs.
void putFileState(emu::Apu& apu, std::span<const std::uint8_t> file, std::int32_t echoClear);

// The song's output from the first instruction it runs again (after the boot stub's RETI when
// uploaded), as interleaved stereo frames at 32 kHz. A failed load throws its KanteloError.
std::vector<std::int16_t> renderSong(const std::filesystem::path& file, const RenderOptions& options);

// A 16-bit stereo WAV at 32 kHz. Throws KanteloError 75 when the file cannot be written.
void writeWav(const std::filesystem::path& path, std::span<const std::int16_t> stereo);

}  // namespace kantelo::player
