#include "win32/file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <filesystem>
#include <vector>

#include "base/text_format.h"
#include "win32/controls.h"

namespace kantelo::win32 {

std::optional<std::string> chooseSaveFileName(HWND owner, const voices::SaveKind& kind) {
  // Each type as its caption and its pattern; the dialog gives a bare name the chosen type's
  // extension, the first type's when the type has none.
  std::wstring filter;
  for (const auto& [description, ext] :
       {std::pair{kind.description, kind.extension}, {kind.otherDescription, kind.otherExtension}}) {
    if (ext.empty()) continue;
    const std::wstring pattern = L"*." + widen(ext);
    filter += widen(description) + L" (" + pattern + L")";
    filter += L'\0';
    filter += pattern;
    filter += L'\0';
  }
  const std::wstring extension = widen(kind.extension);
  const std::wstring title = widen(kind.caption);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.lpstrDefExt = extension.c_str();  // so that the overwrite question sees the whole name
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return textFromPath(std::filesystem::path(file.data()));
}

std::optional<std::string> chooseFolderName(HWND owner, std::string_view caption) {
  const std::wstring title = widen(caption);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (!chosen) return std::nullopt;
  std::vector<wchar_t> path(MAX_PATH, L'\0');
  const bool ok = SHGetPathFromIDListW(chosen, path.data()) != FALSE;
  CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  return textFromPath(std::filesystem::path(path.data()));
}

std::optional<std::string> chooseOpenFileName(HWND owner, std::string_view caption, std::string_view filter) {
  // The system's filter: the type's name, then its patterns separated by semicolons.
  std::string patterns(filter.substr(filter.find('(') + 1));
  patterns.pop_back();
  for (char& c : patterns)
    if (c == ' ') c = ';';
  const std::wstring types = widen(filter) + L'\0' + widen(patterns) + L'\0' + L"All files\0*.*\0";
  const std::wstring title = widen(caption);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = types.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return textFromPath(std::filesystem::path(file.data()));
}

}  // namespace kantelo::win32
