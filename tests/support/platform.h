#pragma once
// What the tests do differently on Windows and elsewhere, in one place: environment variables,
// temporary folders, running a program, loading a library, and paths as UTF-8 text.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace kantelo::testing {

#ifdef _WIN32
inline constexpr const char* kExeSuffix = ".exe";
inline constexpr const char* kApuDllFileName = "APU_DLL.DLL";
#else
inline constexpr const char* kExeSuffix = "";
inline constexpr const char* kApuDllFileName = "libAPU_DLL.so";
#endif

// ---- Paths as UTF-8 text (Windows keeps them in UTF-16) ----

inline std::string utf8(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                      nullptr);
  return text;
#else
  return path.native();
#endif
}

inline std::filesystem::path fromUtf8(const std::string& text) {
#ifdef _WIN32
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return std::filesystem::path(wide);
#else
  return std::filesystem::path(text);
#endif
}

// ---- Environment ----

inline void setEnv(const std::string& name, const std::string& value, bool overwrite = true) {
#ifdef _WIN32
  if (!overwrite && GetEnvironmentVariableA(name.c_str(), nullptr, 0) > 0) return;
  // Both the process's own block (what child processes get) and the C runtime's copy (getenv).
  SetEnvironmentVariableA(name.c_str(), value.c_str());
  _putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), overwrite ? 1 : 0);
#endif
}

inline unsigned long processId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

// ---- A temporary folder of the test's own, removed with it ----

class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("kantelo-" + std::to_string(processId()) + "-" +
                                                      std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::filesystem::path write(const std::string& name, std::span<const std::uint8_t> bytes) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Running a program ----

// A program of the build, by its name without suffix: binDir/kantelo-cli.exe on Windows.
inline std::filesystem::path builtProgram(const std::string& name) {
  return std::filesystem::path(KANTELO_BIN_DIR) / (name + kExeSuffix);
}

struct ProcessResult {
  int status = -1;        // the exit status; -1 when it could not start or did not end by itself
  bool timedOut = false;  // still running at the time limit, and ended then
  double seconds = 0.0;   // from the start until it ended
  std::string out, err;   // what it wrote to standard output and standard error
};

#ifdef _WIN32
// One argument quoted as the C runtime's parser takes it apart again.
inline std::wstring quoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}
#endif

// Runs program with args, no shell between, its standard output and error captured; one that is
// still running after limit is ended and reported as timed out.
inline ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  TempDir dir;
  const auto outFile = dir / "stdout";
  const auto errFile = dir / "stderr";
  ProcessResult result;
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - started; };
#ifdef _WIN32
  std::wstring commandLine = quoteArgument(program.native());
  for (const std::string& arg : args) commandLine += L" " + quoteArgument(fromUtf8(arg).native());
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto create = [&](const std::filesystem::path& p) {
    return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = create(outFile);
  HANDLE err = create(errFile);
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                          0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::filesystem::path full = std::filesystem::absolute(program);
  // Wine, on a loaded machine, now and then fails to start a process with an internal error that
  // the next try does not meet; a test would otherwise report the environment as the program's fault.
  BOOL created = FALSE;
  for (int attempt = 0; attempt < 3 && !created; ++attempt) {
    if (attempt > 0) Sleep(250);
    created = CreateProcessW(full.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process);
    if (!created && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
  if (!created) {
    result.err = "cannot start " + utf8(program) + ": Windows error " + std::to_string(GetLastError());
    return result;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
  }
  CloseHandle(process.hProcess);
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_strings{program.native()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.err = "cannot start " + program.native() + ": " + std::generic_category().message(spawned);
    return result;
  }
  int raw = 0;
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (elapsed() > limit) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!result.timedOut) result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  result.seconds = std::chrono::duration<double>(elapsed()).count();
  result.out = readText(outFile);
  result.err = readText(errFile);
#ifdef _WIN32
  // The C runtime ends text lines with CR LF; the tests compare with LF.
  for (std::string* text : {&result.out, &result.err}) {
    std::string lf;
    for (std::size_t i = 0; i < text->size(); ++i)
      if ((*text)[i] != '\r' || i + 1 == text->size() || (*text)[i + 1] != '\n') lf += (*text)[i];
    *text = std::move(lf);
  }
#endif
  return result;
}

// kantelo-cli of this build with args.
inline ProcessResult runCli(const std::vector<std::string>& args,
                            std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  return runProcess(builtProgram("kantelo-cli"), args, limit);
}

// ---- Loading a library ----

// A shared library loaded for a test and, like the program's binding does, never unloaded.
class Library {
 public:
  explicit Library(const std::filesystem::path& path) {
#ifdef _WIN32
    handle_ = reinterpret_cast<void*>(LoadLibraryW(path.c_str()));
    if (!handle_) error_ = "Windows error " + std::to_string(GetLastError());
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) error_ = dlerror();
#endif
  }
  bool loaded() const {
    return handle_ != nullptr;
  }
  const std::string& error() const {
    return error_;
  }

  // The address of an exported name, or null.
  void* symbol(const std::string& name) const {
    if (!handle_) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
#else
    return dlsym(handle_, name.c_str());
#endif
  }
  template <class Fn>
  Fn function(const std::string& name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace kantelo::testing
