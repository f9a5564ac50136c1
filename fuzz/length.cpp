// Song lengths from any bytes: both ID666 forms, the extended chunk's timing items and the track
// number, with what every result must keep to.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "spc/song_length.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  (void)kantelo::DetectId666Form(file);
  const kantelo::SongLength l = kantelo::ReadSongLength(file);
  // A length is known exactly when it is positive; nothing is negative or not a number.
  if (!std::isfinite(l.lengthSeconds) || !std::isfinite(l.fadeSeconds) || l.fadeSeconds < 0) __builtin_trap();
  if (l.known() != (l.lengthSeconds > 0)) __builtin_trap();
  if (!l.known() && (l.fadeSeconds != 0 || l.fadeSource != kantelo::LengthSource::None)) __builtin_trap();
  const int track = kantelo::ReadTrackNumber(file);
  if (track < 0 || track > 255) __builtin_trap();
  return 0;
}
