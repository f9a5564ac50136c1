/*
 * Runs the system's modal save, folder and open dialogs and turns their answers into optional
 * UTF-8 paths. Each function widens its captions into local strings, lends their pointers to the
 * dialog's structure, and passes the buffer the system filled through a filesystem path to
 * textFromPath. Nothing is kept between calls, so the strings and buffers only have to live until
 * the dialog returns.
 */
#include "win32/file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <filesystem>
#include <vector>

#include "base/text_format.h"
#include "win32/controls.h"

namespace kantelo::win32 {

namespace {

// The system's filter: each type's caption, then its patterns separated by semicolons.
std::wstring filterText(const std::vector<FileType>& types) {
  // A type captioned Text with the patterns *.a and *.b becomes: Text, null, *.a;*.b, null.
  std::wstring filter;
  for (const FileType& type : types) {
    filter += widen(type.caption) + L'\0';
    for (std::size_t i = 0; i < type.patterns.size(); ++i)
      filter += (i ? L";" : L"") + widen(type.patterns[i]);
    filter += L'\0';
  }
  // The whole list has to end with one more null, which the caller's c_str() supplies.
  return filter;
}

}  // namespace

std::optional<std::string> chooseSaveFileName(HWND owner, const voices::SaveKind& kind) {
  // The dialog gives a bare name the chosen type's extension, the first type's when the type has
  // none.
  const std::wstring filter = filterText(saveTypes(kind));
  const std::wstring extension = widen(kind.extension);
  const std::wstring title = widen(kind.caption);
  // All nulls at the start, so the dialog opens with no name filled in.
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
  // Zero means a cancel or a dialog error; both come back as nothing.
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  return textFromPath(std::filesystem::path(file.data()));
}

std::optional<std::string> chooseFolderName(HWND owner, std::string_view caption) {
  const std::wstring title = widen(caption);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  // BIF_NEWDIALOGSTYLE expects COM to be initialised on the calling thread.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (!chosen) return std::nullopt;
  std::vector<wchar_t> path(MAX_PATH, L'\0');
  const bool ok = SHGetPathFromIDListW(chosen, path.data()) != FALSE;
  // The item list belongs to the caller; freeing it before the result is tested releases it on
  // both ways out.
  CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  return textFromPath(std::filesystem::path(path.data()));
}

std::optional<std::string> chooseOpenFileName(HWND owner, std::string_view caption,
                                              const std::vector<FileType>& types) {
  const std::wstring filter = filterText(types);
  const std::wstring title = widen(caption);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return textFromPath(std::filesystem::path(file.data()));
}

}  // namespace kantelo::win32
