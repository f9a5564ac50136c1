#pragma once
// The file types a file dialog offers, for every toolkit: each type's caption as the dialog shows
// it, "Name (patterns)", and its patterns.

#include <string>
#include <string_view>
#include <vector>

#include "control/playlist_presenter.h"
#include "control/voice_presenter.h"

namespace kantelo {

struct FileType {
  std::string caption;
  std::vector<std::string> patterns;
};

FileType fileType(std::string_view name, std::vector<std::string> patterns);
// A save kind's types, its first type first.
std::vector<FileType> saveTypes(const voices::SaveKind& kind);
// Open File...'s: the songs and archives a playlist lists, then any file.
std::vector<FileType> songTypes();

}  // namespace kantelo
