/*
 * Words the notice for a file smaller than a full snapshot, from a size the caller knows or one
 * measured here.
 */
#include "short_file.h"

#include <filesystem>
#include <system_error>

#include "base/text_format.h"
#include "spc/spc_layout.h"

namespace kantelo::cli {

std::optional<std::string> shortFileNotice(const std::string& name, std::uintmax_t size) {
  if (size >= spc_layout::kSnapshotSize) return std::nullopt;
  return name + ": " + std::to_string(size) + " bytes, shorter than an SPC file's " +
         std::to_string(spc_layout::kSnapshotSize) + ": the missing bytes read as zeros";
}

std::optional<std::string> shortFileNotice(const std::string& file) {
  std::error_code ec;
  const auto path = pathFromText(file);
  // A folder or missing path gives no notice; with ec passed, a failed query is reported there
  // instead of thrown.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return shortFileNotice(file, size);
}

}  // namespace kantelo::cli
