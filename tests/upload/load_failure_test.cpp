// Every way a load can fail, with the scripted APU: the report, the controls unlocked again, what
// is kept, and a next load that succeeds.
#include <gtest/gtest.h>

#include "base/error.h"
#include "load_fixture.h"
#include "support/fake_port.h"
#include "support/forwarding_port.h"
#include "upload/load_apu.h"

namespace kantelo {
namespace {

using testing::LoggingHost;
using testing::ScriptedApu;
using testing::SpcFields;
using testing::TempDir;

// A file that loads: a run of $FF for the stub, an echo buffer at $8000.
SpcFields goodFile() {
  SpcFields f;
  // 256 equal bytes, well above the 77 the stub needs. The echo size 2 set below stands for 4096
  // bytes, so the buffer covers $8000-$8FFF.
  for (int a = 0x4000; a < 0x4100; ++a) f.RAM[a] = 0xFF;
  f.DSP[0x6D] = 0x80;
  f.DSP[0x7D] = 0x02;
  return f;
}

// No run of 77 equal bytes anywhere and no echo buffer to fall back on.
SpcFields noRoomFile() {
  SpcFields f;
  // Neighbouring bytes always differ, also where the count wraps from 250 to 0, so the longest run
  // is a single byte.
  for (int a = 0; a < 65536; ++a) f.RAM[a] = static_cast<std::uint8_t>(a % 251);
  return f;
}

// Members are built in the order they are declared below, not in the order of the initialiser
// list. The loader comes last because it is given the port, host, state and clock; the constructor
// body then writes both files into the finished directory.
struct Fixture {
  Fixture() : apu(port), host(log), clock(0.0, 0.001), loader(port, host, host, state, clock) {
    goodFile().write(dir / "good.spc");
    noRoomFile().write(dir / "noroom.spc");
    // Recognisable old values: a failed load must leave both as they are, and the tests compare
    // against exactly these texts.
    state.strPrevSPCFile = "previous.spc";
    host.statusText = "Time to Upload: 1 seconds";
  }
  std::string path(const char* name) const { return (dir / name).string(); }

  TempDir dir;
  std::vector<std::string> log;
  FakePort port;
  ScriptedApu apu;
  LoggingHost host;
  FakeClock clock;
  MainState state;
  Loader loader;
};

struct FailureCase {
  const char* where;
  std::function<void(Fixture&)> arrange;
  const char* file;
  std::int32_t number;
  const char* description;  // the whole description, or its start for the time-bounded waits
  // False where the message goes on after the given text; only its start is compared then.
  bool exact;
};

// The silentFromWrite numbers count writes to port 0 from 1. The first opening is write 1 and DSP
// loader byte i is write i + 2, so 6 hits byte 4. The kick is write 18 and register r is write 19
// + r, so 60 hits register $29 (41). The second opening is write 147 and low RAM address a is
// write 146 + a, so 200 hits $36. A change in the protocol's writes shifts these numbers.
const FailureCase kFailures[] = {
    {"boot ROM never ready after the reset", [](Fixture& f) { f.apu.bootRomAnswers = false; }, "good.spc",
     kErrLoad, "Error Loading SPC: the APU's boot ROM did not answer", false},
    {"a DSP loader byte not echoed", [](Fixture& f) { f.apu.silentFromWrite = 6; }, "good.spc", kErrLoad,
     "Error Loading SPC: the boot ROM's echo of byte 4 did not answer", false},
    {"the kick that starts the DSP loader not echoed",
     [](Fixture& f) { f.apu.silentFromWrite = ScriptedApu::kLoaderKickWrite; }, "good.spc", kErrLoad,
     "Error Loading SPC: the boot ROM's echo of the kick that starts the DSP loader did not answer: port 0 "
     "never read $11 in 513 reads",
     true},
    {"a register echo missing and no $AA", [](Fixture& f) { f.apu.silentFromWrite = 60; }, "good.spc",
     kErrLoad,
     "Error Loading SPC: the DSP loader (its echo of register $29, or the boot ROM's $AA) did not answer: "
     "port 0 never read $29 in 513 reads",
     true},
    {"no $AA after the registers", [](Fixture& f) { f.apu.loaderReturnsToRom = false; }, "good.spc", kErrLoad,
     "Error Loading SPC: the boot ROM, after the DSP loader did not answer: port 0 never read $AA in 513 "
     "reads",
     true},
    {"the second opening not echoed",
     [](Fixture& f) { f.apu.silentFromWrite = ScriptedApu::kLastRegisterWrite + 1; }, "good.spc", kErrLoad,
     "Error Loading SPC: the boot ROM's opening handshake did not answer", false},
    {"a low RAM byte's echo missing", [](Fixture& f) { f.apu.silentFromWrite = 200; }, "good.spc", kErrLoad,
     "Error Loading SPC: the boot ROM's echo of low RAM byte $36 did not answer: port 0 never read $34 in "
     "513 "
     "reads",
     true},
    {"the kick to $0100 not echoed",
     [](Fixture& f) { f.apu.silentFromWrite = ScriptedApu::kLastRegisterWrite + 1 + 238 + 1; }, "good.spc",
     kErrLoad,
     "Error Loading SPC: the boot ROM's kick to the block at $100 did not answer: port 0 never read $EF in "
     "513 "
     "reads",
     true},
    {"Write16bytes fails at block 1000",
     [](Fixture& f) {
       f.port.write16Result = [](std::size_t call, const Block16&) { return call == 1000 ? 2 : 0; };
     },
     "good.spc", kErrLoad,
     "Error Loading SPC: the port library's Write16bytes failed (2) on bulk block 1000 at $3F80", true},
    {"WriteSPC700_WP0I fails at byte 10",
     [](Fixture& f) {
       // Calls count from 0 and the top bytes start at $FFC0, so call 10 is $FFCA.
       f.port.writeWP0IResult = [](std::size_t call, std::int32_t) { return call == 10 ? 1 : 0; };
     },
     "good.spc", kErrLoad, "Error Loading SPC: the port library's WriteSPC700_WP0I failed on top byte $FFCA",
     true},
    {"the stub never shows $53", [](Fixture& f) { f.apu.stubAnswers = false; }, "good.spc", kErrLoad,
     "Error Loading SPC: the boot stub did not answer: port 0 never read $53 in 513 reads", true},
    {"no room for the boot stub", [](Fixture&) {}, "noroom.spc", kErrLoad,
     "This spc file does not have sufficient ram to be loaded", true},
    {"a missing file", [](Fixture&) {}, "missing.spc", kErrFileNotFound, "File not found", true},
    {"a port library that cannot be bound",
     [](Fixture& f) {
       // This replaces the scripted APU's own hook instead of wrapping it, so the load after
       // heal() relies on that hook being in place again.
       f.port.onCall = [](const PortCall& c) {
         if (c.fn == PortFn::Reset) throw KanteloError(453, "Can't find DLL entry point ResetAPU in APU_DLL");
       };
     },
     "good.spc", 453, "Can't find DLL entry point ResetAPU in APU_DLL", true},
};

// Each case gets a fresh fixture, so no fault carries over to the next. Within a case the same
// loader runs twice, which shows that a failure leaves neither the busy state nor the old error
// behind.
TEST(LoadFailures, EveryFailureIsReportedOnceAndTheNextLoadSucceeds) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.where);
    Fixture f;
    c.arrange(f);
    f.loader.LoadAPU(f.path(c.file));

    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].title, "Kantelo win");
    const std::string prefix = std::to_string(c.number) + " - ";
    const std::string& text = f.host.messages[0].text;
    if (c.exact)
      EXPECT_EQ(text, prefix + c.description);
    else
      EXPECT_EQ(text.rfind(prefix + c.description, 0), 0u) << text;
    EXPECT_EQ(f.log.back(), "enablebuttons true") << "the report must unlock the controls last";
    EXPECT_TRUE(f.host.buttonsEnabled);
    EXPECT_EQ(f.state.strPrevSPCFile, "previous.spc");
    EXPECT_EQ(f.host.statusText, "Time to Upload: 1 seconds");
    EXPECT_FALSE(f.loader.busy());
    // The caller reads the same failure from the outcome, not from the box's text.
    const LoadOutcome& failed = f.loader.outcome();
    // Stops the test before an empty error is dereferenced below. The outcome is held by
    // reference, so its checks stay ahead of the second load, which may change what it refers to.
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->number(), c.number);
    EXPECT_EQ(prefix + failed.error->description(), text);
    EXPECT_EQ(failed.stubAddress, -1);

    f.apu.heal();
    f.loader.LoadAPU(f.path("good.spc"));
    // Still the one message of the failed load: the second load has added none.
    EXPECT_EQ(f.host.messages.size(), 1u) << f.host.messages.back().text;
    EXPECT_EQ(f.state.strPrevSPCFile, f.path("good.spc"));
    const LoadOutcome& loaded = f.loader.outcome();
    EXPECT_FALSE(loaded.error);
    EXPECT_GE(loaded.stubAddress, 0);
    EXPECT_GT(loaded.uploadSeconds, 0);
    EXPECT_EQ(loaded.game, f.host.gameTag());
    // A completed load records its game here, which is what the next load's hand-over goes by.
    EXPECT_EQ(f.state.runningGame, loaded.game);
  }
}

// One file fails for lack of room and the other cannot be opened. Neither may cost the APU its
// present state, so even the reset has to wait until the preparation is done.
TEST(LoadFailures, NothingTouchesThePortsBeforeThePreparationSucceeds) {
  for (const char* file : {"noroom.spc", "missing.spc"}) {
    Fixture f;
    f.loader.LoadAPU(f.path(file));
    EXPECT_TRUE(f.port.calls().empty()) << file << ": " << describe(f.port.calls());
  }
}

TEST(LoadFailures, WriteFailureStopsTheBulkAtThatBlock) {
  Fixture f;
  f.port.write16Result = [](std::size_t call, const Block16&) { return call == 1000 ? 1 : 0; };
  f.loader.LoadAPU(f.path("good.spc"));
  // Blocks 0 to 999 succeed and the failing block 1000 is counted as well, which makes 1001. The
  // top 64 bytes, sent one by one after the bulk, are never reached.
  EXPECT_EQ(f.port.count(PortFn::Write16), 1001u);
  EXPECT_EQ(f.port.count(PortFn::WriteWP0I), 0u);
  // Block 1000 starts at $0100 + 16000 = $3F80; the last progress shown is the page before it.
  EXPECT_EQ(f.host.progress, 0x3F00);
  // The counter grows by whole pages as each page's first block is sent: pages $01 to $3F are 63 *
  // 256 = 16128, though page $3F was only partly sent.
  EXPECT_EQ(f.state.TransferCounter, 0x3F * 256);
}

// A port library that lacks a function, as its binding reports it.
class LackingWp0i final : public testing::ForwardingPort {
 public:
  using ForwardingPort::ForwardingPort;
  std::int32_t WriteSPC700_WP0I(std::int32_t, std::int32_t) override { throw missing(); }
  // Throws the same error as the call itself, so the message alone cannot tell an early check from
  // a late failure; the empty call list in the test below does.
  void bindAll() override { throw missing(); }

 private:
  static KanteloError missing() {
    return KanteloError(kErrDllEntryPoint, "Can't find DLL entry point WriteSPC700_WP0I in APU_DLL");
  }
};

TEST(LoadFailures, AMissingPortFunctionFailsTheLoadBeforeItsFirstPortCall) {
  // With Chrono Trigger set, the hand-over would write to port 0 before the reset, so the binding
  // has to be checked ahead of that too.
  for (const char* runningGame : {"", "Chrono Trigger"}) {  // with and without a hand-over first
    SCOPED_TRACE(runningGame);
    Fixture f;
    LackingWp0i lacking(f.port);
    // The fixture's own loader talks to f.port directly, so a second one is built on the lacking
    // port. Calls it forwards would still be recorded in f.port.
    Loader loader(lacking, f.host, f.host, f.state, f.clock);
    f.state.runningGame = runningGame;
    loader.LoadAPU(f.path("good.spc"));
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "453 - Can't find DLL entry point WriteSPC700_WP0I in APU_DLL");
    EXPECT_TRUE(f.port.calls().empty()) << describe(f.port.calls());
  }
}

// A register echo missed while the loader has already gone back to the boot ROM is no failure.
TEST(LoadFailures, MissedRegisterEchoWhileTheRomIsReadyGoesOn) {
  // By the count of port 0 writes, 60 carries register $29, in the middle of the table, and the
  // other value carries the last register, $7F.
  for (int write : {60, ScriptedApu::kLastRegisterWrite}) {
    Fixture f;
    f.apu.showsReadyFromWrite = write;
    f.apu.silentFromWrite = 0;
    // The ROM's ready mark lasts only until the next opening.
    f.port.onCall = [&, react = f.port.onCall](const PortCall& c) {
      if (c.fn == PortFn::Write && c.port == 0 && c.value == 0xCC) f.apu.showsReadyFromWrite = 0;
      react(c);
    };
    f.loader.LoadAPU(f.path("good.spc"));
    EXPECT_TRUE(f.host.messages.empty()) << write << ": " << f.host.messages[0].text;
    EXPECT_EQ(f.state.strPrevSPCFile, f.path("good.spc"));
  }
}

}  // namespace
}  // namespace kantelo
