#pragma once
// Writing an SPC file's tags: the fixed ID666 fields in the form (text or binary) the file already
// uses, and the extended (xid6) chunk's items. Every byte that no edit names stays as it was; the
// chunk keeps its other items, in their order, byte for byte (but for a last item that overruns the
// chunk, which is dropped when the chunk is rewritten), and whatever follows the chunk follows it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kantelo {

// The extended chunk's timing items, in ticks of 1/64000 s.
inline constexpr double kXid6TicksPerSecond = 64000.0;
struct Xid6Timing {
  std::uint32_t intro = 0, loop = 0, fade = 0;
  std::int32_t end = 0;
  std::uint8_t loopCount = 1;
};

struct TagEdits {
  // Texts in UTF-8; each becomes Windows-1252 bytes, at most 32 in the fixed field, and in full in the
  // extended item where the file has that item, the text is longer, or (the artist of a binary tag)
  // the fixed field would not read back the same.
  std::optional<std::string> title, game, artist;
  // The ID666 seconds before the fade and the fade in milliseconds. A file whose extended chunk
  // times the song gets the length there too (as an intro of that length with no loop), since
  // readers prefer the chunk.
  std::optional<std::uint32_t> seconds;
  std::optional<std::uint32_t> fadeMs;
  // Intro, loop, end, fade and loop count in the extended chunk, made if the file has none.
  std::optional<Xid6Timing> timing;
};

// The file with the edits made. Throws KanteloError 5 (invalid argument) when an edit cannot be
// made: a text the code page cannot hold, a length the form's field cannot hold, a file too short for
// its ID666 tag, or an extended chunk wanted where the file holds something else after its snapshot.
std::vector<std::uint8_t> applyTagEdits(std::span<const std::uint8_t> file, const TagEdits& edits);

}  // namespace kantelo
