#include "spc/spc_file.h"

#include <algorithm>

#include "base/error.h"

namespace kantelo {

SpcFile::SpcFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found)
    throw KanteloError(kErrFileNotFound, "File not found");
  // Only a regular file has a length and an end. A folder fails every read, a FIFO with no writer
  // blocks the open for good, and a device such as /dev/zero never ends: each is refused as the
  // access failure it is, before it is opened.
  if (ec || !std::filesystem::is_regular_file(status))
    throw KanteloError(kErrPathFileAccess, "Path/File access error");
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_) throw KanteloError(kErrPathFileAccess, "Path/File access error");
  stream_.seekg(0, std::ios::end);
  const auto end = stream_.tellg();
  if (end < 0) throw KanteloError(kErrPathFileAccess, "Path/File access error");
  size_ = static_cast<std::uint64_t>(end);
}

SpcFile::SpcFile(std::span<const std::uint8_t> contents)
    : contents_(contents), inMemory_(true), size_(contents.size()) {}

std::size_t SpcFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (offset >= size_) return 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
  if (inMemory_) {
    std::copy_n(contents_.begin() + static_cast<std::ptrdiff_t>(offset), wanted, out.begin());
    return wanted;
  }
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(offset));
  stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(wanted));
  if (stream_.bad()) throw KanteloError(kErrDeviceIO, "Device I/O error");
  // A file that shrank since it was opened reads as zeros from its new end, like any short file.
  return static_cast<std::size_t>(stream_.gcount());
}

}  // namespace kantelo
