// Archives from any bytes, read in memory as a playlist reads them: whatever the archive claims,
// no song is larger than a song can be and no list longer than the cap.
#include <cstddef>
#include <cstdint>
#include <span>

#include "player/archive.h"
#include "player/playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const kantelo::player::Playlist list = kantelo::player::Playlist::fromArchive(bytes, "fuzz");
  if (list.size() > kantelo::player::kMaxArchiveSongs) __builtin_trap();
  for (const kantelo::player::PlaylistEntry& e : list.entries())
    if (!e.bytes || e.bytes->size() > kantelo::player::maxSongEntryBytes()) __builtin_trap();
  // Every song read is also described: a list with nothing in it says why.
  if (list.empty() && list.problems().empty()) __builtin_trap();
  return 0;
}
