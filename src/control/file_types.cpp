/*
 * Builds the file dialogs' type lists, with fileType composing each caption from a name and its
 * patterns.
 */
#include "control/file_types.h"

#include <utility>

namespace kantelo {

FileType fileType(std::string_view name, std::vector<std::string> patterns) {
  std::string caption = std::string(name) + " (";
  // Patterns are joined by single spaces: "Songs" with *.a and *.b becomes "Songs (*.a *.b)".
  for (std::size_t i = 0; i < patterns.size(); ++i) caption += (i ? " " : "") + patterns[i];
  return {caption + ")", std::move(patterns)};
}

std::vector<FileType> saveTypes(const voices::SaveKind& kind) {
  std::vector<FileType> types{fileType(kind.description, {"*." + std::string(kind.extension)})};
  // An empty otherExtension means the kind offers one type only.
  if (!kind.otherExtension.empty())
    types.push_back(fileType(kind.otherDescription, {"*." + std::string(kind.otherExtension)}));
  return types;
}

std::vector<FileType> songTypes() {
  return {fileType(playlist_window::kSongTypeName,
                   {playlist_window::kSongPatterns.begin(), playlist_window::kSongPatterns.end()}),
          fileType("All files", {"*"})};
}

}  // namespace kantelo
