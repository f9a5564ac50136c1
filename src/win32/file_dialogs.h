#pragma once
// The system's file and folder dialogs, with wide paths: each gives the chosen path (UTF-8), or
// nothing when the user cancelled.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "control/voice_presenter.h"

namespace kantelo::win32 {

// The save dialog of a kind's file types; a name typed bare gets the chosen type's extension.
std::optional<std::string> chooseSaveFileName(HWND owner, const voices::SaveKind& kind);
// The folder dialog, titled caption.
std::optional<std::string> chooseFolderName(HWND owner, std::string_view caption);
// The open dialog titled caption, of an existing file: of the filter's type ("Name (patterns)",
// the patterns separated by spaces) or of any.
std::optional<std::string> chooseOpenFileName(HWND owner, std::string_view caption, std::string_view filter);

}  // namespace kantelo::win32
