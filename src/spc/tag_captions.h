#pragma once
// The three tag labels of the main window, as the file reader sets them.

#include <string>

namespace kantelo {

enum class TagLabel { Song, Game, Artist };  // lblSong, lblGame, lblArtist

class TagCaptions {
 public:
  virtual ~TagCaptions() = default;
  // caption is already in its label form: two spaces, the tag, two spaces.
  virtual void setTagCaption(TagLabel label, const std::string& caption) = 0;
};

}  // namespace kantelo
