// A stand-in port library with the in-process virtual APU inside: APU time moves only with the
// calls, so an upload through it goes the same way every time. CMakeLists.txt builds it once for
// each way the six functions can be exported: by plain name (__stdcall on 32-bit Windows, with the
// linker's @N dropped), as Name@N, as _Name@N (from a .def file), and as plain-named __cdecl.
#include "player/backends/virtual_apu_port.h"
#include "port/apu_dll_abi.h"

#ifdef STUB_CDECL
#define STUB_CALL __attribute__((cdecl))
#else
#define STUB_CALL APU_DLL_CALL
#endif

#if defined(STUB_EXPORTS_FROM_DEF)
#define STUB_EXPORT extern "C"
#elif defined(_WIN32)
#define STUB_EXPORT extern "C" __attribute__((dllexport))
#else
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
kantelo::player::VirtualApuPort& apu() {
  static kantelo::player::VirtualApuPort port;
  return port;
}
}  // namespace

STUB_EXPORT int STUB_CALL ReadSPC700(int port) {
  return apu().ReadSPC700(port);
}

STUB_EXPORT void STUB_CALL WriteSPC700(int port, int value) {
  apu().WriteSPC700(port, value);
}

STUB_EXPORT void STUB_CALL ResetAPU(void) {
  apu().ResetAPU();
}

STUB_EXPORT void STUB_CALL SetPort0(int index) {
  apu().SetPort0(index);
}

STUB_EXPORT int STUB_CALL Write16bytes(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3,
                                       unsigned char b4, unsigned char b5, unsigned char b6, unsigned char b7,
                                       unsigned char b8, unsigned char b9, unsigned char b10,
                                       unsigned char b11, unsigned char b12, unsigned char b13,
                                       unsigned char b14, unsigned char b15) {
  return apu().Write16bytes({b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15});
}

STUB_EXPORT int STUB_CALL WriteSPC700_WP0I(int port, int value) {
  return apu().WriteSPC700_WP0I(port, value);
}
