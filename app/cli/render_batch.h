#pragma once
// kantelo-cli render of many songs at once: SPC files, folders and archives into one folder, a
// file for each song, several songs at a time.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "player/playlist.h"
#include "player/recording.h"

namespace kantelo::cli {

// Whether render's inputs and -o make a batch: more than one input, a folder or an archive among
// them, or an output that is a folder (an existing one, or a name that ends with a separator). One
// SPC file to one WAV file is rendered as it always was.
bool isRenderBatch(const std::vector<std::string>& inputs, const std::string& output);

// The options of one song's render, as the single render makes them (its tagged length, say). Asked
// once while planning, with no bytes (the length then only weighs the song in the progress), and
// again by the song's worker with the song's bytes, from which an untagged song's length is found.
using SongOptions = std::function<player::RenderOptions(const player::PlaylistEntry& song,
                                                        std::span<const std::uint8_t> bytes)>;

// Renders every song of inputs into the folder outputDir (made when missing), jobs songs at once
// (0: one per core): each reported as it is written or fails, one progress line on a terminal,
// and at the end the songs that failed. Returns the exit status: 0 when every song was written,
// 1 when any failed or could not be listed, 2 when outputDir names a WAV file (and no folder).
int renderBatch(const std::vector<std::string>& inputs, const std::string& outputDir, unsigned jobs,
                const SongOptions& optionsFor);

}  // namespace kantelo::cli
