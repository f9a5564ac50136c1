#include "port/dynamic_port_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/error.h"
#include "support/platform.h"

namespace kantelo {
namespace {

// The stub's own view of what the binding passed it (loading the same path again shares its state).
struct StubView {
  explicit StubView(const char* path) : library(path) {}
  const unsigned char* lastBlock() const {
    return library.function<const unsigned char* (*)()>("StubLastBlock")();
  }
  int runningIndex() const { return library.function<int (*)()>("StubRunningIndex")(); }
  testing::Library library;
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
#ifdef _WIN32
      EXPECT_NE(e.description().find(": Windows error "), std::string::npos) << e.description();
#endif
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
