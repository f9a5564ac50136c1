#include "port/dynamic_port_library.h"

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <algorithm>

#include "base/error.h"

namespace kantelo {
namespace {

// The stub's own view of what the binding passed it (dlopen of the same path shares its state).
struct StubView {
  explicit StubView(const char* path) : handle(dlopen(path, RTLD_NOW)) {}
  ~StubView() { dlclose(handle); }
  const unsigned char* lastBlock() const {
    return reinterpret_cast<const unsigned char* (*)()>(dlsym(handle, "StubLastBlock"))();
  }
  int runningIndex() const { return reinterpret_cast<int (*)()>(dlsym(handle, "StubRunningIndex"))(); }
  void* handle;
};

TEST(DynamicPortLibrary, PassesEveryCallThroughTheCAbi) {
  DynamicPortLibrary lib(STUB_FULL);
  StubView stub(STUB_FULL);
  lib.ResetAPU();
  EXPECT_EQ(lib.ReadSPC700(0), 0xAA);
  EXPECT_EQ(lib.ReadSPC700(1), 0xBB);
  lib.WriteSPC700(2, 0x5C);
  EXPECT_EQ(lib.ReadSPC700(2), 0x5C);
  lib.SetPort0(0);
  Block16 block;
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0xF0 + i);
  EXPECT_EQ(lib.Write16bytes(block), 0);
  Block16 received;
  std::copy_n(stub.lastBlock(), received.size(), received.begin());
  EXPECT_EQ(received, block) << "the 16 bytes must arrive lowest address first";
  block[15] = 0xEE;
  EXPECT_EQ(lib.Write16bytes(block), 2);
  EXPECT_EQ(lib.WriteSPC700_WP0I(1, 0x33), 0);
  EXPECT_EQ(lib.WriteSPC700_WP0I(1, 0xEE), 1);
  EXPECT_EQ(stub.runningIndex(), 34);
}

TEST(DynamicPortLibrary, MissingLibraryFailsTheCallingOperationNotTheConstruction) {
  const std::string path = "/nonexistent/folder/libAPU_DLL.so";
  DynamicPortLibrary lib(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      lib.ResetAPU();
      FAIL() << "bound a missing library";
    } catch (const KanteloError& e) {
      EXPECT_EQ(e.number(), kErrLoadingDll);
      EXPECT_EQ(e.description().rfind("Error in loading DLL: " + path + ": ", 0), 0u) << e.description();
    }
  }
}

TEST(DynamicPortLibrary, MissingFunctionFailsOnlyItsOwnCalls) {
  DynamicPortLibrary lib(STUB_NO_WP0I);
  lib.ResetAPU();
  EXPECT_EQ(lib.ReadSPC700(0), 0xAA);
  try {
    lib.WriteSPC700_WP0I(1, 0);
    FAIL() << "bound a missing function";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrDllEntryPoint);
    EXPECT_EQ(e.description(), "Can't find DLL entry point WriteSPC700_WP0I in APU_DLL");
  }
  EXPECT_EQ(lib.Write16bytes({}), 0);
}

TEST(DynamicPortLibrary, TheOptionalAudioNoticeNeverBindsNorFails) {
  DynamicPortLibrary missing("/nonexistent/folder/libAPU_DLL.so");
  EXPECT_EQ(missing.audioNotice(), "");  // does not try to bind
  DynamicPortLibrary stub(STUB_FULL);    // a library without the extra function
  EXPECT_EQ(stub.audioNotice(), "");
  stub.ResetAPU();
  EXPECT_EQ(stub.audioNotice(), "");
  EXPECT_EQ(stub.ReadSPC700(0), 0xAA);
}

TEST(DynamicPortLibrary, BindAllNamesTheMissingFunctionBeforeAnyCall) {
  DynamicPortLibrary full(STUB_FULL);
  EXPECT_NO_THROW(full.bindAll());
  DynamicPortLibrary lacking(STUB_NO_WP0I);
  try {
    lacking.bindAll();
    FAIL() << "bound a library without WriteSPC700_WP0I";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrDllEntryPoint);
    EXPECT_EQ(e.description(), "Can't find DLL entry point WriteSPC700_WP0I in APU_DLL");
  }
  DynamicPortLibrary missing("/nonexistent/folder/libAPU_DLL.so");
  try {
    missing.bindAll();
    FAIL() << "bound a missing library";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrLoadingDll);
  }
}

#ifdef KANTELO_HAVE_APU_DLL
// Without a path the library beside the executable is bound: the virtual APU built into bin/.
TEST(DynamicPortLibrary, BindsTheLibraryBesideTheExecutable) {
  DynamicPortLibrary lib;
  lib.ResetAPU();
  int reads = 0;
  while (lib.ReadSPC700(0) != 0xAA && reads < 1000000) ++reads;
  EXPECT_EQ(lib.ReadSPC700(0), 0xAA);
  EXPECT_EQ(lib.ReadSPC700(1), 0xBB);
}
#endif

}  // namespace
}  // namespace kantelo
