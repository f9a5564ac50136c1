#pragma once
// A song's stems in one run of the virtual APU: the eight voices' dry sound and the echo return,
// each as its own WAV. Stem n is what the output would be with only voice n in the main mix and
// the echo return left out; the echo stem is the return alone. The nine add up to the mix but for
// the output stage's rounding (each stem is scaled by the master volume on its own) and where the
// mix clamps.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>

#include "player/recording.h"

namespace kantelo::player {

inline constexpr std::size_t kStemCount = 9;
// "voice1.wav" ... "voice8.wav", "echo.wav".
std::string stemFileName(std::size_t stem);

// Renders the song from the file's state put straight into the APU (options.direct is implied),
// for options.seconds with options.fadeSeconds of fade applied to every stem, into the nine files
// in folder (made if missing). Returns the frame count. A failed write throws KanteloError 75 and
// leaves no unfinished file behind.
std::size_t renderStems(const std::filesystem::path& file, const RenderOptions& options,
                        const std::filesystem::path& folder, const RenderProgress& progress = {});

}  // namespace kantelo::player
