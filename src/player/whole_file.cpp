#include "player/whole_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "base/error.h"

#ifdef _WIN32
#include <windows.h>

#include <cwctype>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kantelo::player {

namespace fs = std::filesystem;

namespace {

constexpr int kPartAttempts = 100;  // "<target>.part", then ".part1" up to ".part99"

// The temporaries being written, where a signal handler (or on Windows the console's Ctrl-C
// handler) can reach them: it may only read fixed memory and remove files. A slot is free, being
// filled, or listed (only those are removed).
enum SlotState : int { kFree, kFilling, kListed };
constexpr std::size_t kPathRoom = 4096;
struct PartSlot {
  std::atomic<int> state{kFree};
  fs::path::value_type path[kPathRoom] = {};
};
// As many as a batch render writes at once (its --jobs is held to this).
std::array<PartSlot, 64> gParts;

int takeSlot(const fs::path& path) {
  const auto& text = path.native();
  if (text.size() >= kPathRoom) return -1;
  for (std::size_t i = 0; i < gParts.size(); ++i) {
    int expected = kFree;
    if (!gParts[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::copy_n(text.c_str(), text.size() + 1, gParts[i].path);
    gParts[i].state.store(kListed);
    return static_cast<int>(i);
  }
  return -1;  // more files at once than slots: these are still removed on failure, not on a signal
}

void freeSlot(int slot) {
  if (slot >= 0) gParts[static_cast<std::size_t>(slot)].state.store(kFree);
}

std::string pathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

[[noreturn]] void accessError(const fs::path& target, const std::string& reason) {
  throw KanteloError(kErrPathFileAccess, "Path/File access error: " + pathText(target) + ": " + reason);
}

fs::path partName(const fs::path& target, int attempt) {
  fs::path name = target;
  name += ".part";
  if (attempt > 0) name += std::to_string(attempt);
  return name;
}

#ifdef _WIN32

std::string systemReason(DWORD error) {
  return std::system_category().message(static_cast<int>(error));
}

// Ctrl-C, Ctrl-Break or the console closed: the parts go (each was opened to allow it while open),
// then the next handler ends the program as it would have.
BOOL WINAPI removePartsOnStop(DWORD) {
  for (PartSlot& slot : gParts)
    if (slot.state.load() == kListed) DeleteFileW(slot.path);
  return FALSE;
}

void guardSignals() {
  static const bool installed = SetConsoleCtrlHandler(removePartsOnStop, TRUE) != 0;
  (void)installed;
}

// Names the system keeps for its devices in every folder and with any extension: written directly.
bool isDeviceName(const fs::path& target) {
  std::wstring stem = target.stem().native();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL"})
    if (stem == name) return true;
  return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
         stem[3] <= L'9';
}

#else

std::string systemReason(int error) {
  return std::generic_category().message(error);
}

extern "C" void removePartsAndEnd(int signal) {
  for (PartSlot& slot : gParts)
    if (slot.state.load() == kListed) ::unlink(slot.path);
  // The handler was installed to run once (SA_RESETHAND): the signal, raised again, ends the
  // program as it would have without it.
  ::raise(signal);
}

// A signal that would end the program gets the handler, unless someone else already handles it.
// A size limit (ulimit -f) would end it with SIGXFSZ: ignored, a write past it fails with EFBIG,
// which the writer reports and cleans up like a full disk.
void guardSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = removePartsAndEnd;
    handler.sa_flags = SA_RESETHAND;
    sigemptyset(&handler.sa_mask);
    sigaction(signal, &handler, nullptr);
  }
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace

#ifdef _WIN32

WholeFile::WholeFile(const fs::path& target) : target_(target) {
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  direct_ = isDeviceName(target) || (fs::exists(status) && !fs::is_regular_file(status));
  if (direct_) {
    writing_ = target_;
    handle_ = CreateFileW(writing_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) accessError(target, systemReason(GetLastError()));
    open_ = true;
    return;
  }
  if (fs::is_symlink(fs::symlink_status(target, ec))) target_ = fs::weakly_canonical(target, ec);
  for (int attempt = 0; attempt < kPartAttempts; ++attempt) {
    writing_ = partName(target_, attempt);
    handle_ =
        CreateFileW(writing_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) break;
    if (GetLastError() != ERROR_FILE_EXISTS) accessError(target, systemReason(GetLastError()));
  }
  if (handle_ == INVALID_HANDLE_VALUE) accessError(target, systemReason(ERROR_FILE_EXISTS));
  open_ = true;
  guardSignals();
  slot_ = takeSlot(writing_);
}

void WholeFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) fail(static_cast<int>(GetLastError()));
    bytes = bytes.subspan(written);
  }
}

void WholeFile::commit() {
  if (!direct_ && !FlushFileBuffers(handle_)) fail(static_cast<int>(GetLastError()));
  const BOOL closed = CloseHandle(handle_);
  handle_ = nullptr;
  if (!closed) fail(static_cast<int>(GetLastError()));
  if (!direct_ &&
      !MoveFileExW(writing_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail(static_cast<int>(GetLastError()));
  freeSlot(slot_);
  slot_ = -1;
  open_ = false;
}

void WholeFile::fail(int error) {
  discard();
  accessError(target_, systemReason(static_cast<DWORD>(error)));
}

void WholeFile::discard() noexcept {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
  if (open_ && !direct_) DeleteFileW(writing_.c_str());
  freeSlot(slot_);
  slot_ = -1;
  open_ = false;
}

#else

WholeFile::WholeFile(const fs::path& target) : target_(target) {
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  direct_ = fs::exists(status) && !fs::is_regular_file(status);
  if (direct_) {
    writing_ = target_;
    fd_ = ::open(writing_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) accessError(target, systemReason(errno));
    open_ = true;
    return;
  }
  if (fs::is_symlink(fs::symlink_status(target, ec))) target_ = fs::weakly_canonical(target, ec);
  // A file replaced keeps its permissions; a new one gets what the umask leaves.
  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  // A file that may not be written stays so: renaming over it would get past its permissions.
  if (replacing && ::access(target_.c_str(), W_OK) != 0) accessError(target, systemReason(errno));
  guardSignals();
  // Signals wait while the temporary is created and listed, so none can leave it behind unlisted.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  int error = EEXIST;
  for (int attempt = 0; attempt < kPartAttempts && fd_ < 0 && error == EEXIST; ++attempt) {
    writing_ = partName(target_, attempt);
    fd_ = ::open(writing_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd_ < 0 ? errno : 0;
  }
  if (fd_ >= 0) slot_ = takeSlot(writing_);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) accessError(target, systemReason(error));
  open_ = true;
  if (replacing && ::fchmod(fd_, old.st_mode & 07777) != 0) fail(errno);
}

void WholeFile::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void WholeFile::commit() {
  if (!direct_ && ::fsync(fd_) != 0) fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 && errno != EINTR) fail(errno);
  if (!direct_ && ::rename(writing_.c_str(), target_.c_str()) != 0) fail(errno);
  freeSlot(slot_);
  slot_ = -1;
  open_ = false;
}

void WholeFile::fail(int error) {
  discard();
  accessError(target_, systemReason(error));
}

void WholeFile::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (open_ && !direct_) ::unlink(writing_.c_str());
  freeSlot(slot_);
  slot_ = -1;
  open_ = false;
}

#endif

WholeFile::~WholeFile() {
  if (open_) discard();
}

void writeWholeFile(const fs::path& target, std::span<const std::uint8_t> bytes) {
  WholeFile file(target);
  file.write(bytes);
  file.commit();
}

void refuseToOverwrite(const fs::path& input, const fs::path& output) {
  std::error_code ec;
  if (fs::equivalent(input, output, ec))
    throw KanteloError(kErrPathFileAccess, "Path/File access error: " + pathText(output) +
                                               " is the input file; not written over");
}

}  // namespace kantelo::player
