#pragma once
// The three tags of a song, as the file reader hands them to the main window, which shows each in
// its tag label.

#include <string>

namespace kantelo {

enum class TagLabel { Song, Game, Artist };  // lblSong, lblGame, lblArtist

class TagCaptions {
 public:
  virtual ~TagCaptions() = default;
  virtual void setTag(TagLabel label, const std::string& tag) = 0;
};

// A tag label's caption: two spaces, the tag, two spaces.
inline std::string tagCaption(const std::string& tag) {
  return "  " + tag + "  ";
}

}  // namespace kantelo
