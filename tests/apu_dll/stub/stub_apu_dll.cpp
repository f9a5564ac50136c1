// A stand-in port library with the C ABI of APU_DLL: ports that echo what was written, and a record
// of the last 16-byte call that the test reads through StubLastBlock.
#include "port/apu_dll_abi.h"

#ifdef _WIN32
#define STUB_EXPORT __attribute__((dllexport))
#else
#define STUB_EXPORT
#endif

namespace {
int ports[4];
int runningIndex;
unsigned char lastBlock[16];
}  // namespace

extern "C" {

STUB_EXPORT int APU_DLL_CALL ReadSPC700(int port) {
  return ports[port & 3];
}

STUB_EXPORT void APU_DLL_CALL WriteSPC700(int port, int value) {
  ports[port & 3] = value;
}

STUB_EXPORT void APU_DLL_CALL ResetAPU() {
  ports[0] = 0xAA;
  ports[1] = 0xBB;
}

STUB_EXPORT void APU_DLL_CALL SetPort0(int index) {
  runningIndex = index;
}

// Fails (2) when the block's last byte is $EE, so a test sees the result come through.
STUB_EXPORT int APU_DLL_CALL Write16bytes(unsigned char b0, unsigned char b1, unsigned char b2,
                                          unsigned char b3, unsigned char b4, unsigned char b5,
                                          unsigned char b6, unsigned char b7, unsigned char b8,
                                          unsigned char b9, unsigned char b10, unsigned char b11,
                                          unsigned char b12, unsigned char b13, unsigned char b14,
                                          unsigned char b15) {
  const unsigned char block[16] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
  for (int i = 0; i < 16; ++i) lastBlock[i] = block[i];
  runningIndex = (runningIndex + 16) & 0xFF;
  return b15 == 0xEE ? 2 : 0;
}

#ifndef STUB_WITHOUT_WP0I
STUB_EXPORT int APU_DLL_CALL WriteSPC700_WP0I(int port, int value) {
  ports[port & 3] = value;
  runningIndex = (runningIndex + 1) & 0xFF;
  return value == 0xEE ? 1 : 0;
}
#endif

STUB_EXPORT const unsigned char* StubLastBlock() {
  return lastBlock;
}

STUB_EXPORT int StubRunningIndex() {
  return runningIndex;
}
}
