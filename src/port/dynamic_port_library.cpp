#include "port/dynamic_port_library.h"

#include <filesystem>
#include <iterator>
#include <system_error>
#include <type_traits>

#include "base/error.h"
#include "base/text_format.h"
#include "port/apu_dll_abi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kantelo {

namespace {

// Every argument of the six functions, a byte too, fills one 4-byte slot of a 32-bit stack; their
// sum is the N of the decorated names.
template <class R, class... A>
constexpr int argBytes(R(APU_DLL_CALL*)(A...)) {
  return (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
}
static_assert(argBytes(ReadSPC700Fn{}) == kPortFnArgBytes[portFnIndex(PortFn::Read)]);
static_assert(argBytes(WriteSPC700Fn{}) == kPortFnArgBytes[portFnIndex(PortFn::Write)]);
static_assert(argBytes(ResetAPUFn{}) == kPortFnArgBytes[portFnIndex(PortFn::Reset)]);
static_assert(argBytes(SetPort0Fn{}) == kPortFnArgBytes[portFnIndex(PortFn::SetPort0)]);
static_assert(argBytes(Write16bytesFn{}) == kPortFnArgBytes[portFnIndex(PortFn::Write16)]);
static_assert(argBytes(WriteSPC700_WP0IFn{}) == kPortFnArgBytes[portFnIndex(PortFn::WriteWP0I)]);

#ifdef _WIN32

constexpr const wchar_t* kLibraryName = L"APU_DLL.DLL";

// "Windows error 193: C:\x\APU_DLL.DLL is not a valid Win32 application.": the code and the system's
// text for it, its %1 filled in with the library's path.
std::string windowsError(DWORD code, const std::string& library) {
  std::string text = "Windows error " + std::to_string(code);
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string system(message ? message : "", length);
  LocalFree(message);
  while (!system.empty() && (system.back() == '\r' || system.back() == '\n' || system.back() == ' '))
    system.pop_back();
  for (std::size_t at = 0; (at = system.find("%1", at)) != std::string::npos; at += library.size())
    system.replace(at, 2, library);
  if (!system.empty()) text += ": " + system;
  return text;
}

// Error 193 is most often a library of the other word size: the hardware's library is 32-bit.
#ifdef _WIN64
constexpr const char* kWordSizeHint =
    " (this is the 64-bit x86_64 build of Kantelo: a 32-bit port library, as the hardware's "
    "APU_DLL.DLL is, needs the 32-bit i686 build)";
#else
constexpr const char* kWordSizeHint = " (this 32-bit i686 build of Kantelo needs a 32-bit port library)";
#endif

void* openNative(const std::filesystem::path& path, std::string& error) {
  // A missing or broken library is the caller's error to show, never a system dialog.
  DWORD oldMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
  HMODULE h = LoadLibraryW(path.c_str());
  const DWORD code = GetLastError();
  SetThreadErrorMode(oldMode, nullptr);
  if (!h) error = windowsError(code, textFromPath(path));
  if (!h && code == ERROR_BAD_EXE_FORMAT) error += kWordSizeHint;
  return reinterpret_cast<void*>(h);
}
void* findNative(void* library, const std::string& name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}
std::filesystem::path executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::filesystem::path(buffer.substr(0, n));
    buffer.resize(buffer.size() * 2);
  }
}

#else

constexpr const char* kLibraryName = "libAPU_DLL.so";

// RTLD_NODELETE: a port library may run threads of its own (the virtual APU's audio and pacing), and
// unmapping it under them at the binding's end gains nothing.
void* openNative(const std::filesystem::path& path, std::string& error) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) error = dlerror();
  return h;
}
void* findNative(void* library, const std::string& name) {
  return dlsym(library, name.c_str());
}
std::filesystem::path executablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

#endif

// The executable's folder first, then the loader's normal search by bare name.
std::filesystem::path defaultLibraryPath() {
  const std::filesystem::path exe = executablePath();
  if (!exe.empty()) {
    std::error_code ec;
    auto beside = exe.parent_path() / kLibraryName;
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return kLibraryName;
}

// The function's plain name, then on 32-bit Windows the two decorated names of a __stdcall export:
// _Name@N as Microsoft's compilers export it, Name@N as MinGW's linkers do.
void* findFunction(void* library, PortFn f) {
  const std::string plain(kPortFnNames[portFnIndex(f)]);
  if (void* function = findNative(library, plain)) return function;
#if defined(_WIN32) && defined(__i386__)
  const std::string decorated = plain + "@" + std::to_string(kPortFnArgBytes[portFnIndex(f)]);
  if (void* function = findNative(library, "_" + decorated)) return function;
  if (void* function = findNative(library, decorated)) return function;
#endif
  return nullptr;
}

#if defined(_WIN32) && defined(__i386__)
// Calls fn with count 32-bit words, words[0] first, pushed as both 32-bit conventions push them
// (right to left, the stack 16-byte aligned at the call), and afterwards takes the stack pointer
// back from the frame: a __stdcall function pops its arguments and a __cdecl one leaves them to the
// caller, and either way this caller's stack is whole again. Both keep EBX, ESI, EDI and EBP and
// return in EAX, so this is the one difference between them.
__attribute__((naked)) std::int32_t callEitherConvention(void* /*fn*/, const std::uint32_t* /*words*/,
                                                         std::uint32_t /*count*/) {
  __asm__(
      "pushl %ebp\n\t"
      "movl %esp, %ebp\n\t"
      "movl 12(%ebp), %edx\n\t"  // words
      "movl 16(%ebp), %ecx\n\t"  // count
      "leal 0(,%ecx,4), %eax\n\t"
      "subl %eax, %esp\n\t"
      "andl $-16, %esp\n\t"
      "1:\n\t"
      "testl %ecx, %ecx\n\t"
      "jz 2f\n\t"
      "decl %ecx\n\t"
      "movl (%edx,%ecx,4), %eax\n\t"
      "movl %eax, (%esp,%ecx,4)\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "call *8(%ebp)\n\t"
      "movl %ebp, %esp\n\t"
      "popl %ebp\n\t"
      "ret\n\t");
}
#endif

}  // namespace

DynamicPortLibrary::DynamicPortLibrary(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {}

void DynamicPortLibrary::openLibrary() {
  const std::filesystem::path path = libraryPath_.empty() ? defaultLibraryPath() : pathFromText(libraryPath_);
  std::string error;
  library_ = openNative(path, error);
  if (!library_)
    throw KanteloError(kErrLoadingDll, "Error in loading DLL: " + textFromPath(path) + ": " + error);
}

void* DynamicPortLibrary::bound(PortFn f) {
  void*& function = functions_[portFnIndex(f)];
  if (function) return function;
  if (!library_) openLibrary();
  function = findFunction(library_, f);
  if (!function)
    throw KanteloError(kErrDllEntryPoint, "Can't find DLL entry point " +
                                              std::string(kPortFnNames[portFnIndex(f)]) + " in APU_DLL");
  return function;
}

void* DynamicPortLibrary::extra(Extra which) {
  if (!library_) return nullptr;
  static constexpr const char* kNames[] = {APU_DLL_AUDIO_NOTICE_NAME, APU_DLL_DSP_REGISTERS_NAME,
                                           APU_DLL_STATE_SNAPSHOT_NAME, APU_DLL_SET_VOICE_MUTE_NAME,
                                           APU_DLL_SET_FADE_NAME};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Extra::Count));
  const auto i = static_cast<std::size_t>(which);
  if (!extrasLooked_[i]) {
    extras_[i] = findNative(library_, kNames[i]);
    extrasLooked_[i] = true;
  }
  return extras_[i];
}

std::string DynamicPortLibrary::audioNotice() {
  void* function = extra(Extra::AudioNotice);
  if (!function) return {};
  const char* notice = reinterpret_cast<KanteloAudioNoticeFn>(function)();
  return notice ? std::string(notice) : std::string();
}

std::optional<std::array<std::uint8_t, 128>> DynamicPortLibrary::dspRegisters() {
  void* function = extra(Extra::DspRegisters);
  std::array<std::uint8_t, 128> registers{};
  if (!function || reinterpret_cast<KanteloDspRegistersFn>(function)(registers.data()) != 1) return {};
  return registers;
}

std::optional<std::vector<std::uint8_t>> DynamicPortLibrary::stateSnapshot() {
  void* function = extra(Extra::StateSnapshot);
  if (!function) return {};
  std::vector<std::uint8_t> file(APU_DLL_SNAPSHOT_SIZE);
  const int size =
      reinterpret_cast<KanteloStateSnapshotFn>(function)(file.data(), static_cast<int>(file.size()));
  // A library whose file is of another size is not the one this binding knows.
  if (size != static_cast<int>(file.size())) return {};
  return file;
}

bool DynamicPortLibrary::setVoiceMute(std::uint8_t voices) {
  void* function = extra(Extra::SetVoiceMute);
  return function && reinterpret_cast<KanteloSetVoiceMuteFn>(function)(voices) == 1;
}

bool DynamicPortLibrary::setFade(int startFrames, int fadeFrames) {
  void* function = extra(Extra::SetFade);
  if (!function) return false;
  reinterpret_cast<KanteloSetFadeFn>(function)(startFrames, fadeFrames);
  return true;
}

void DynamicPortLibrary::bindAll() {
  for (std::size_t i = 0; i < kPortFnCount; ++i) bound(static_cast<PortFn>(i));
}

template <class Fn, class... Args>
std::int32_t DynamicPortLibrary::call(PortFn f, Args... args) {
  static_assert(argBytes(Fn{}) == static_cast<int>(4 * sizeof...(Args)));
  void* function = bound(f);
#if defined(_WIN32) && defined(__i386__)
  const std::array<std::uint32_t, sizeof...(Args)> words = {static_cast<std::uint32_t>(args)...};
  return callEitherConvention(function, words.data(), static_cast<std::uint32_t>(words.size()));
#else
  if constexpr (std::is_void_v<std::invoke_result_t<Fn, Args...>>) {
    reinterpret_cast<Fn>(function)(args...);
    return 0;
  } else {
    return reinterpret_cast<Fn>(function)(args...);
  }
#endif
}

std::int32_t DynamicPortLibrary::ReadSPC700(std::int32_t port) {
  return call<ReadSPC700Fn>(PortFn::Read, port);
}

void DynamicPortLibrary::WriteSPC700(std::int32_t port, std::int32_t value) {
  call<WriteSPC700Fn>(PortFn::Write, port, value);
}

void DynamicPortLibrary::ResetAPU() {
  call<ResetAPUFn>(PortFn::Reset);
}

void DynamicPortLibrary::SetPort0(std::int32_t index) {
  call<SetPort0Fn>(PortFn::SetPort0, index);
}

std::int32_t DynamicPortLibrary::Write16bytes(const Block16& b) {
  return call<Write16bytesFn>(PortFn::Write16, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9],
                              b[10], b[11], b[12], b[13], b[14], b[15]);
}

std::int32_t DynamicPortLibrary::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  return call<WriteSPC700_WP0IFn>(PortFn::WriteWP0I, port, value);
}

}  // namespace kantelo
