#pragma once
// How long a song plays and fades, as its tags say: the extended (xid6) chunk's intro, loop and end
// lengths and its fade, else the ID666 tag's seconds and fade fields in whichever of their two forms
// (text or binary) the tagger wrote.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kantelo {

// Detected: not from the tags but found by running the song (the player's loop search).
enum class LengthSource { None, Id666Text, Id666Binary, Xid6, Detected };

// "none", "id666 text", "id666 binary", "xid6", "detected".
std::string_view lengthSourceName(LengthSource source);

struct SongLength {
  double lengthSeconds = 0.0;  // play time before the fade starts
  double fadeSeconds = 0.0;    // the fade that follows it
  LengthSource lengthSource = LengthSource::None;
  LengthSource fadeSource = LengthSource::None;

  // A song with no tagged length plays until someone stops it.
  bool known() const { return lengthSource != LengthSource::None; }
  double totalSeconds() const { return lengthSeconds + fadeSeconds; }
};

// "0:21 + 10.8 s": a length in minutes and whole seconds and, when there is one, its fade in seconds
// to three significant digits (a fade is tagged in milliseconds, so its fraction is kept). One text
// for every place that shows a song's times.
std::string timesText(double lengthSeconds, double fadeSeconds);

// The ID666 fields' two forms, told apart by the characters of the date and length fields.
enum class Id666Form { Text, Binary };
Id666Form DetectId666Form(std::span<const std::uint8_t> file);

// From a whole SPC file in memory (a short one reads as zeros past its end). Never fails: untagged
// or unreadable fields give LengthSource::None.
SongLength ReadSongLength(std::span<const std::uint8_t> file);
// From a file on disk, reading no more than the tags can use. Throws the file reader's KanteloError
// (53 missing, 75 not a regular file or not readable).
SongLength ReadSongLength(const std::filesystem::path& path);

// The track number in the extended tag's soundtrack item ($12), 0 when it has none.
int ReadTrackNumber(std::span<const std::uint8_t> file);

// The most of a file that anything here reads: the snapshot, the extended chunk's header and the
// largest chunk the tag reader takes.
std::size_t spcReadLimit();

}  // namespace kantelo
