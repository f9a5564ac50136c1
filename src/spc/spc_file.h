#pragma once
// An SPC file opened read-only and read by absolute byte position. The file is closed when the
// object goes, so every path out of a reader closes it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace kantelo {

class SpcFile {
 public:
  // Opens path for reading only, so a missing file is never created: throws KanteloError
  // 53 "File not found" for a missing file, 75 "Path/File access error" for one that cannot be opened
  // or is not a regular file (a folder, a FIFO, a device).
  explicit SpcFile(const std::filesystem::path& path);
  // The same reads over bytes already in memory (which must outlive the object): for tools and
  // fuzzing that have the contents and no file.
  explicit SpcFile(std::span<const std::uint8_t> contents);

  // Fills out with the bytes from offset on; bytes past the end of the file read as 0. Returns how
  // many bytes came from the file. Throws KanteloError 57 "Device I/O error" when a read fails.
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // The file's length in bytes.
  std::uint64_t size() const { return size_; }

 private:
  mutable std::ifstream stream_;
  std::span<const std::uint8_t> contents_;
  bool inMemory_ = false;
  std::uint64_t size_ = 0;
};

}  // namespace kantelo
