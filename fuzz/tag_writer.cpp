// Tag edits on any bytes: the writer either refuses with its error or gives a file whose tags read
// back as written, with the snapshot before the tag untouched.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "spc/tag_reader.h"
#include "spc/tag_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  kantelo::TagEdits edits;
  edits.title = "Fuzzed title";
  edits.artist = std::string(40, 'a');  // longer than the fixed field
  edits.seconds = 90;
  edits.fadeMs = 5000;
  edits.timing =
      kantelo::Xid6Timing{.intro = 64000, .loop = 640000, .fade = 320000, .end = 0, .loopCount = 2};
  try {
    const auto out = kantelo::applyTagEdits(file, edits);
    for (std::size_t i = 0; i < 0x23; ++i)
      if (out[i] != file[i]) __builtin_trap();
    const kantelo::SpcFile tagged(out);
    if (kantelo::GetTag(tagged, 1) != *edits.title || kantelo::GetTag(tagged, 3) != *edits.artist)
      __builtin_trap();
    const kantelo::SongLength l = kantelo::ReadSongLength(out);
    if (l.lengthSource != kantelo::LengthSource::Xid6 || l.lengthSeconds != 21.0 || l.fadeSeconds != 5.0)
      __builtin_trap();
  } catch (const kantelo::KanteloError& e) {
    if (e.number() != kantelo::kErrInvalidArgument) __builtin_trap();
  }
  return 0;
}
