#pragma once
// A song rendered into a sound file other than the plain 32 kHz WAV: FLAC (libFLAC, the song's
// tags as Vorbis comments) and other rates (libsoxr's high-quality resampler). Both libraries are
// optional in the build; without them only WAV at the chip's 32 kHz can be written.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "player/recording.h"

namespace kantelo::player {

enum class AudioFormat { Wav, Flac };
// By the file name's extension: .flac (any case) is FLAC, everything else WAV.
AudioFormat formatForPath(const std::filesystem::path& path);

bool flacInBuild();
bool resamplingInBuild();
// The rates a song can be written at: the chip's own and the two most devices and editors want.
bool supportedRate(std::uint32_t rate);

struct SongTags {
  std::string title, game, artist;
};

// Renders the song as renderWav does (the same frames, the same fade), at rate, into path in its
// format, through a partial file beside it that takes path's name once complete. Throws
// KanteloError 5 for a format or rate this build cannot write, 75 when the file cannot be written
// (nothing is left behind). Returns the frames written (at rate).
std::size_t renderAudio(const std::filesystem::path& file, const RenderOptions& options,
                        const std::filesystem::path& path, std::uint32_t rate,
                        const RenderProgress& progress = {});

}  // namespace kantelo::player
