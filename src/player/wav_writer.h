#pragma once
// A 16-bit stereo WAV (at 32 kHz unless told otherwise), written as the samples come: the header
// first, its sizes from the frame count given up front, then the samples, low byte first. The file
// is written whole or not at all (WholeFile): it has its name only once finished.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "player/whole_file.h"

namespace kantelo::player {

// The 44 bytes before the samples of a WAV of frames stereo frames.
std::array<std::uint8_t, 44> wavHeader(std::size_t frames, std::uint32_t rate = 32000);

class WavWriter {
 public:
  // Starts the file that is to replace path and writes the header. Throws KanteloError 75 when
  // it cannot be created, std::length_error for more frames than a WAV's sizes can count.
  WavWriter(const std::filesystem::path& path, std::size_t frames, std::uint32_t rate = 32000);
  // A file not finished, after a failed write or an exception on the way, is removed; a file that
  // path named stays as it was.
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends interleaved stereo samples. Throws KanteloError 75 when they cannot be written, with
  // the file removed; std::logic_error beyond the frames the header gives.
  void write(std::span<const std::int16_t> stereo);
  // Closes the file once all its frames are written and gives it its name. Throws as write does
  // when the last of them do not reach the file, std::logic_error when frames are missing.
  void finish();

 private:
  std::optional<WholeFile> file_;
  std::size_t frames_;
  std::size_t written_ = 0;  // frames
  bool open_ = true;
  std::vector<std::uint8_t> bytes_;  // the samples as they go to the file
};

}  // namespace kantelo::player
