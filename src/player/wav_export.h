#pragma once
// "Save as WAV" of a song held in memory: the file's state put straight into a fresh virtual APU
// (never the one that plays), rendered to its length and faded out over its fade, written a chunk
// at a time so that a caller can show progress and stop between chunks. The file is written whole
// or not at all (WholeFile): an export stopped or failed on the way leaves nothing behind, and a
// file it was to replace as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "emu/apu.h"
#include "player/fade.h"
#include "player/wav_writer.h"
#include "spc/echo_clear.h"
#include "spc/song_length.h"

namespace kantelo::player {

// What an export plays: the tagged length and fade, else this long with no fade (as kantelo-cli
// render does for an untagged song).
inline constexpr double kUntaggedExportSeconds = 10.0;

struct ExportTimes {
  double lengthSeconds;
  double fadeSeconds;
};
ExportTimes exportTimes(const SongLength& length);

// A song file's bytes, as much of it as anything reads (the file reader's KanteloError when it
// cannot be read).
std::vector<std::uint8_t> readSongBytes(const std::filesystem::path& path);

class WavExport {
 public:
  // Starts the file (throws WavWriter's KanteloError 75 when it cannot) with the song's state
  // in place; nothing is rendered yet. echoClear: as a render's.
  WavExport(std::span<const std::uint8_t> song, ExportTimes times, const std::filesystem::path& wav,
            EchoClear echoClear);
  ~WavExport();
  WavExport(const WavExport&) = delete;
  WavExport& operator=(const WavExport&) = delete;

  // Renders and writes the next chunk; false once every frame is written and the file has its name.
  // Throws KanteloError 75 when the file cannot be written (nothing is then left).
  bool step();
  std::size_t frames() const { return frames_; }
  std::size_t written() const { return written_; }

 private:
  std::unique_ptr<emu::Apu> apu_;
  FadeOut fade_;
  std::size_t frames_;
  std::size_t written_ = 0;
  std::size_t held_ = 0;  // frames at the front of chunk_ that the last run made beyond its chunk
  std::vector<std::int16_t> chunk_;
  WavWriter writer_;
  bool done_ = false;
};

}  // namespace kantelo::player
