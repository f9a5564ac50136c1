#pragma once
// Every file the program writes (renders, exports, snapshots) is written whole or not at all: the
// bytes go to a temporary beside the target ("<target>.part"), which takes the target's name only
// once complete and on disk. A failure on the way (a full disk, a size limit, an exception) or a
// SIGINT, SIGTERM or SIGHUP removes the temporary, and a file the target names stays as it was. A
// target that is no regular file (/dev/null, a pipe, a device) is written directly; a link is
// followed, so the file it names is replaced and the link stays.
//
// Failures throw KanteloError 75 "Path/File access error" with the target's name and the
// system's reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace kantelo::player {

class WholeFile {
 public:
  explicit WholeFile(const std::filesystem::path& target);
  // Not committed: the temporary is removed (a direct target is only closed).
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  // Flushes to disk, closes, and gives the file the target's name.
  void commit();

  // Where the bytes go until commit.
  const std::filesystem::path& writingTo() const { return writing_; }

 private:
  [[noreturn]] void fail(int error);  // discards, throws 75 with the reason
  void discard() noexcept;

  std::filesystem::path target_;   // the file to replace (a link's target when target was a link)
  std::filesystem::path writing_;  // the temporary, or target_ when written directly
  bool direct_ = false;
  bool open_ = false;
  int slot_ = -1;  // the temporary's place in the list a signal clears
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// bytes as the whole file at target.
void writeWholeFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Throws KanteloError 75 when output is the input file itself (the same file on the disk, however
// it is named: a hard link, another spelling of the path): writing it would replace the input.
void refuseToOverwrite(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace kantelo::player
