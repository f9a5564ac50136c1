#include "port/dynamic_port_library.h"

#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "port/apu_dll_abi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kantelo {

namespace {

#ifdef _WIN32

constexpr const char* kLibraryName = "APU_DLL.DLL";

void* openNative(const std::string& path, std::string& error) {
  HMODULE h = LoadLibraryA(path.c_str());
  if (!h) error = "Windows error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(h);
}
void* findNative(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeNative(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}
// LoadLibrary itself searches the executable's folder first.
std::string defaultLibraryPath() {
  return kLibraryName;
}

#else

constexpr const char* kLibraryName = "libAPU_DLL.so";

// RTLD_NODELETE: a port library may run threads of its own (the virtual APU's audio and pacing), and
// unmapping it under them at the binding's end gains nothing.
void* openNative(const std::string& path, std::string& error) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!h) error = dlerror();
  return h;
}
void* findNative(void* library, const char* name) {
  return dlsym(library, name);
}
void closeNative(void* library) {
  dlclose(library);
}
// The executable's folder first, then the loader's normal search by bare name.
std::string defaultLibraryPath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / kLibraryName;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return kLibraryName;
}

#endif

}  // namespace

DynamicPortLibrary::DynamicPortLibrary(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {}

DynamicPortLibrary::~DynamicPortLibrary() {
  if (library_) closeNative(library_);
}

void DynamicPortLibrary::openLibrary() {
  std::string path = libraryPath_.empty() ? defaultLibraryPath() : libraryPath_;
  std::string error;
  library_ = openNative(path, error);
  if (!library_) throw KanteloError(kErrLoadingDll, "Error in loading DLL: " + path + ": " + error);
}

void* DynamicPortLibrary::bound(PortFn f) {
  void*& function = functions_[portFnIndex(f)];
  if (function) return function;
  if (!library_) openLibrary();
  const std::string name(kPortFnNames[portFnIndex(f)]);
  function = findNative(library_, name.c_str());
  if (!function) throw KanteloError(kErrDllEntryPoint, "Can't find DLL entry point " + name + " in APU_DLL");
  return function;
}

std::string DynamicPortLibrary::audioNotice() {
  if (!library_) return {};
  if (!audioNoticeLooked_) {
    audioNotice_ = findNative(library_, APU_DLL_AUDIO_NOTICE_NAME);
    audioNoticeLooked_ = true;
  }
  if (!audioNotice_) return {};
  const char* notice = reinterpret_cast<KanteloAudioNoticeFn>(audioNotice_)();
  return notice ? std::string(notice) : std::string();
}

void DynamicPortLibrary::bindAll() {
  for (std::size_t i = 0; i < kPortFnCount; ++i) bound(static_cast<PortFn>(i));
}

std::int32_t DynamicPortLibrary::ReadSPC700(std::int32_t port) {
  return reinterpret_cast<ReadSPC700Fn>(bound(PortFn::Read))(port);
}

void DynamicPortLibrary::WriteSPC700(std::int32_t port, std::int32_t value) {
  reinterpret_cast<WriteSPC700Fn>(bound(PortFn::Write))(port, value);
}

void DynamicPortLibrary::ResetAPU() {
  reinterpret_cast<ResetAPUFn>(bound(PortFn::Reset))();
}

void DynamicPortLibrary::SetPort0(std::int32_t index) {
  reinterpret_cast<SetPort0Fn>(bound(PortFn::SetPort0))(index);
}

std::int32_t DynamicPortLibrary::Write16bytes(const Block16& b) {
  return reinterpret_cast<Write16bytesFn>(bound(PortFn::Write16))(
      b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

std::int32_t DynamicPortLibrary::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  return reinterpret_cast<WriteSPC700_WP0IFn>(bound(PortFn::WriteWP0I))(port, value);
}

}  // namespace kantelo
