#include "port/dynamic_port_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/error.h"
#include "emu/ipl_host.h"
#include "support/platform.h"
#include "support/shared_data.h"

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

TEST(DynamicPortLibrary, TheOptionalAudioNoticeNeverBindsNorFails) {
  DynamicPortLibrary missing("/nonexistent/folder/libAPU_DLL.so");
  EXPECT_EQ(missing.audioNotice(), "");  // does not try to bind
  DynamicPortLibrary stub(STUB_FULL);    // a library without the extra function
  EXPECT_EQ(stub.audioNotice(), "");
  stub.ResetAPU();
  EXPECT_EQ(stub.audioNotice(), "");
  EXPECT_EQ(stub.ReadSPC700(0), 0xAA);
}

// The look inside is a virtual APU's alone: a library without it, or not bound yet, answers empty.
TEST(DynamicPortLibrary, TheOptionalInspectionNeverBindsNorFails) {
  DynamicPortLibrary missing("/nonexistent/folder/libAPU_DLL.so");
  DynamicPortLibrary stub(STUB_FULL);
  stub.ResetAPU();
  for (DynamicPortLibrary* lib : {&missing, &stub}) {
    EXPECT_FALSE(lib->dspRegisters());
    EXPECT_FALSE(lib->stateSnapshot());
    EXPECT_FALSE(lib->setVoiceMute(0x01));
  }
  EXPECT_THROW(missing.ReadSPC700(0), KanteloError);  // still unbound until a port call
}

// The virtual APU's library takes a fade for its sound; a library without the extra function (as
// the hardware's is) is left playing, and asking never binds a library.
TEST(DynamicPortLibrary, TheOptionalFadeIsFoundOnlyInTheVirtualApusLibrary) {
  DynamicPortLibrary virtualApu((testing::binDir() / testing::kApuDllFileName).string());
  EXPECT_FALSE(virtualApu.setFade(0, 100));
  virtualApu.ResetAPU();
  EXPECT_TRUE(virtualApu.setFade(0, 100));
  EXPECT_TRUE(virtualApu.setFade(-1, 0));
  DynamicPortLibrary stub(STUB_FULL);
  stub.ResetAPU();
  EXPECT_FALSE(stub.setFade(0, 100));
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

// One stand-in with the virtual APU inside for each way a library may export the six functions.
// Each binds and carries a short upload through all six: a program sent by the fast path into the
// APU's RAM, started, and answering on the ports. exported is the name ReadSPC700 is exported
// under, checked first so that a style cannot quietly fall back to plain names.
TEST(DynamicPortLibrary, EveryExportStyleBindsAndDrivesAnUpload) {
  struct Style {
    const char* path;
    std::string exported;
  };
  const Style styles[] = {
      {STUB_VIRTUAL_PLAIN, "ReadSPC700"},
#ifdef STUB_VIRTUAL_CDECL
      {STUB_VIRTUAL_NAME_AT, "ReadSPC700@4"},
      {STUB_VIRTUAL_UNDERSCORE_NAME_AT, "_ReadSPC700@4"},
      // __cdecl leaves the arguments on the stack for the caller: called as __stdcall, every call
      // would leave the stack 4-64 bytes off.
      {STUB_VIRTUAL_CDECL, "ReadSPC700"},
#endif
  };
  // $0200: port 3 := port 2 + 1, forever (MOV A,$F6; INC A; MOV $F7,A; BRA), padded to 18 bytes so
  // that 16 go by Write16bytes and 2 by WriteSPC700_WP0I.
  const std::vector<std::uint8_t> incrementer = {0xE4, 0xF6, 0xBC, 0xC4, 0xF7, 0x2F, 0xF9, 0, 0,
                                                 0,    0,    0,    0,    0,    0,    0,    0, 0};
  for (const Style& style : styles) {
    SCOPED_TRACE(style.path);
    const testing::Library view(style.path);
    ASSERT_TRUE(view.loaded()) << view.error();
    ASSERT_NE(view.symbol(style.exported), nullptr) << "not exported as " << style.exported;
    if (style.exported != "ReadSPC700") {
      EXPECT_EQ(view.symbol("ReadSPC700"), nullptr);
    }

    DynamicPortLibrary lib(style.path);
    testing::IplHost host(lib);
    lib.ResetAPU();
    ASSERT_TRUE(host.open());
    ASSERT_TRUE(host.kickBlock(0x0200));
    lib.SetPort0(0);
    Block16 first;
    std::copy_n(incrementer.begin(), first.size(), first.begin());
    ASSERT_EQ(lib.Write16bytes(first), 0);
    ASSERT_EQ(lib.WriteSPC700_WP0I(1, incrementer[16]), 0);
    ASSERT_EQ(lib.WriteSPC700_WP0I(1, incrementer[17]), 0);
    ASSERT_TRUE(host.kickJump(0x0200));
    for (int value : {41, 0x7F, 0xFE}) {
      lib.WriteSPC700(2, value);
      EXPECT_TRUE(host.waitFor(3, (value + 1) & 0xFF)) << value;
    }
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

  // Its look inside: the registers a reset leaves (FLG $E0), the state as a whole snapshot file
  // that holds the boot ROM's port values, and the mute taken.
  const auto registers = lib.dspRegisters();
  ASSERT_TRUE(registers);
  EXPECT_EQ((*registers)[0x6C], 0xE0);
  const auto snapshot = lib.stateSnapshot();
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->size(), 0x10200u);
  EXPECT_EQ(std::string(snapshot->begin(), snapshot->begin() + 27), "SNES-SPC700 Sound File Data");
  EXPECT_TRUE(lib.setVoiceMute(0x81));
  EXPECT_TRUE(lib.setVoiceMute(0));
}
#endif

}  // namespace
}  // namespace kantelo
