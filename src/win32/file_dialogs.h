#pragma once
// The system's file and folder dialogs, with wide paths: each gives the chosen path (UTF-8), or
// nothing when the user cancelled.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/file_types.h"
#include "control/voice_presenter.h"

namespace kantelo::win32 {

// The save dialog of a kind's file types; a name typed bare gets the chosen type's extension.
std::optional<std::string> chooseSaveFileName(HWND owner, const voices::SaveKind& kind);
// The folder dialog, titled caption.
std::optional<std::string> chooseFolderName(HWND owner, std::string_view caption);
// The open dialog titled caption, of an existing file of one of the types.
std::optional<std::string> chooseOpenFileName(HWND owner, std::string_view caption,
                                              const std::vector<FileType>& types);

}  // namespace kantelo::win32
