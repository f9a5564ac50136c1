// kantelo-cli load as a user runs it: its JSON, its exit status, and a resume snapshot that holds
// the song's own state.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "load_fixture.h"
#include "resume_check.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

using nlohmann::json;

// kantelo-cli load with the given arguments. A load ends in well under a second; one that has not
// exited after this hangs (in the port library's threads at exit, or in unloading it).
testing::ProcessResult runLoad(std::vector<std::string> args) {
  args.insert(args.begin(), "load");
  return testing::runCli(args, std::chrono::seconds(60));
}

// This build's port library, the virtual APU in real time, as a user names it: on Windows by its
// bare file name, which the loader looks for beside kantelo-cli.exe first.
std::string builtPortLibrary() {
#ifdef _WIN32
  return testing::kApuDllFileName;
#else
  return (testing::binDir() / testing::kApuDllFileName).string();
#endif
}

TEST(CliLoad, JsonAndResumeSnapshotOfTheSongsFirstInstruction) {
  KANTELO_REQUIRE_SHARED("corpus");
  testing::TempDir dir;
  const auto song = kantelo::testing::corpusDir() / "peterlemon__twinkle.spc";
  const auto out = dir / "resumed.spc";
  const auto r = runLoad({"--json", "--echo-clear", "yes", "--resume-snapshot", out.string(), song.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto j = json::parse(r.out);
  EXPECT_EQ(j["ok"], true);
  EXPECT_TRUE(j["error"].is_null());
  EXPECT_EQ(j["time_text"].get<std::string>().rfind("Time to Upload: ", 0), 0u);
  EXPECT_EQ(j["port_calls"]["ResetAPU"], 1);
  EXPECT_EQ(j["port_calls"]["SetPort0"], 1);
  EXPECT_EQ(j["port_calls"]["Write16bytes"], 4076);
  EXPECT_EQ(j["port_calls"]["WriteSPC700_WP0I"], 64);
  EXPECT_GT(j["port_calls"]["ReadSPC700"], 128 + 238);
  EXPECT_GT(j["apu_cycles"], 0);
  EXPECT_GT(j["wall_seconds"], 0.0);

  // The saved state is the song's: compared with the file as the load proof compares the live APU.
  const SpcInfo info = InspectSPCFile(song, kNoVolumeOverrides);
  ASSERT_TRUE(info.prepared);
  EXPECT_EQ(j["stub_address"], info.prepared->StubAddress);
  const testing::RecordedSnapshot resumed(out);
  emu::ApuState s;
  s.regs = {resumed.pc, resumed.a, resumed.x, resumed.y, resumed.sp, resumed.psw};
  std::copy(resumed.ram.begin(), resumed.ram.end(), s.ram.begin());
  std::copy(resumed.dsp.begin(), resumed.dsp.end(), s.dsp.begin());
  const testing::RecordedSnapshot file(song);
  const auto differences = testing::unexplainedDifferences(file, *info.prepared, info.image,
                                                           testing::clearableBytes(*info.prepared), true, s);
  EXPECT_TRUE(differences.empty()) << differences.size() << " differences, first: " << differences.front();
}

// --fast: the RAM goes through the fast loader by byte-port calls only, in well under the plain
// load's APU time, and the song is reached all the same.
TEST(CliLoad, FastUsesOnlyBytePortsAndReachesTheSong) {
  KANTELO_REQUIRE_SHARED("corpus");
  testing::TempDir dir;
  const auto song = kantelo::testing::corpusDir() / "peterlemon__twinkle.spc";
  const auto out = dir / "resumed.spc";
  const auto plain = runLoad({"--json", song.string()});
  const auto fast = runLoad({"--json", "--fast", "--resume-snapshot", out.string(), song.string()});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  ASSERT_EQ(fast.status, 0) << fast.out << fast.err;
  const auto p = json::parse(plain.out);
  const auto f = json::parse(fast.out);
  EXPECT_EQ(f["ok"], true);
  EXPECT_EQ(f["port_calls"]["Write16bytes"], 0);
  EXPECT_EQ(f["port_calls"]["WriteSPC700_WP0I"], 0);
  EXPECT_EQ(f["port_calls"]["SetPort0"], 0);
  EXPECT_EQ(f["stub_address"], p["stub_address"]);
  EXPECT_LT(f["apu_cycles"].get<double>(), 0.6 * p["apu_cycles"].get<double>());
  const testing::RecordedSnapshot resumed(out);
  EXPECT_EQ(resumed.pc, testing::RecordedSnapshot(song).pc);
}

// --verify, in either upload: the APU's sums are checked before the song starts, which costs APU
// time, and the load still succeeds.
TEST(CliLoad, VerifyProvesTheRamInBothUploads) {
  KANTELO_REQUIRE_SHARED("corpus");
  const std::string song = (kantelo::testing::corpusDir() / "peterlemon__twinkle.spc").string();
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "boot ROM");
    std::vector<std::string> plain{"--json", song};
    if (fast) plain.insert(plain.begin(), {"--upload", "fast"});
    std::vector<std::string> verified = plain;
    verified.insert(verified.begin(), "--verify");
    const auto p = runLoad(plain);
    const auto v = runLoad(verified);
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    ASSERT_EQ(v.status, 0) << v.out << v.err;
    const auto pj = json::parse(p.out);
    const auto vj = json::parse(v.out);
    EXPECT_EQ(vj["ok"], true);
    EXPECT_GT(vj["wall_seconds"].get<double>(), 0.0);
    ASSERT_TRUE(vj["apu_cycles"].is_number());
    EXPECT_GT(vj["apu_cycles"].get<double>(), pj["apu_cycles"].get<double>());
  }
}

// Through the port library on its board model (its default): the load takes the APU's own time in
// wall time, the upload time it shows agrees, and the song is reached in every mode.
TEST(CliLoad, ThroughThePortLibraryOnTheBoardTheWallTimeIsTheApusTime) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto song = kantelo::testing::corpusDir() / "peterlemon__twinkle.spc";
  for (const char* mode : {"boot", "fast", "auto"}) {
    SCOPED_TRACE(mode);
    const auto r = runLoad({"--json", "--upload", mode, "--port-library", builtPortLibrary(), song.string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto j = json::parse(r.out);
    ASSERT_TRUE(j["apu_cycles"].is_number()) << "the library tells its APU's cycles";
    const double apuSeconds = j["apu_cycles"].get<double>() / emu::kSpc700ClockHz;
    // The wall time also holds the reading of the file and the library's start (its sound device):
    // a little more, never less. The upper bound is loose, for a machine busy with other tests: it
    // catches an APU that falls far behind, not a few per cent.
    EXPECT_GE(j["wall_seconds"].get<double>(), 0.99 * apuSeconds);
    EXPECT_LE(j["wall_seconds"].get<double>(), 2.0 * apuSeconds + 0.5);
    EXPECT_EQ(j["time_text"].get<std::string>().rfind("Time to Upload: ", 0), 0u);
    // Which path auto takes depends on the calls' cost as timed on this machine.
    if (std::string(mode) != "auto") {
      EXPECT_EQ(j["port_calls"]["Write16bytes"].get<int>() > 0, std::string(mode) == "boot");
    }
  }
}

TEST(CliLoad, ExitStatusTellsFailuresFromUsageErrors) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto corpus = kantelo::testing::corpusDir();
  const std::string twinkle = (corpus / "peterlemon__twinkle.spc").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::int32_t number;  // of the JSON error, 0 = none expected
  };
  const Case cases[] = {
      {{"--json", (corpus / "libsfx__wagyan_paradise_xid6.spc").string()}, 1, kErrLoad},
      {{"--json", "/nonexistent/song.spc"}, 1, kErrFileNotFound},
      {{"--json", "--port-library", "/nonexistent/libAPU_DLL.so", twinkle}, 1, kErrLoadingDll},
      {{"--echo-clear", "sometimes", "song.spc"}, 2, 0},
      {{"--volumes", "1,2,3", "song.spc"}, 2, 0},
      {{"--port-library", "lib.so", "--resume-snapshot", "out.spc", "song.spc"}, 2, 0},
      {{"--upload", "quick", "song.spc"}, 2, 0},
      {{"--fast", "--upload", "boot", "song.spc"}, 2, 0},
      {{"--board", "1,2", "song.spc"}, 2, 0},
      {{"--board", "-3", "song.spc"}, 2, 0},
      {{}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto r = runLoad(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.number) {
      EXPECT_EQ(json::parse(r.out)["error"]["number"], c.number);
    }
  }
}

// Every corpus file loaded through the port library (the real-time virtual APU, bound as the
// hardware's library is) ends as the in-process load of the same file does: the same result, the
// stub started at the same address, the same calls; and the process exits. Only the number of
// reads may differ: the library's APU also runs on with wall time, so a poll can see its answer
// sooner.
TEST(CliLoad, ThroughThePortLibraryEveryCorpusFileLoadsAsInProcess) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto files = testing::corpusFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto inProcess = runLoad({"--json", file.string()});
    // Without the board model: the traffic is the point here, not the board's time.
    const auto library =
        runLoad({"--json", "--board", "off", "--port-library", builtPortLibrary(), file.string()});
    ASSERT_FALSE(inProcess.timedOut);
    ASSERT_FALSE(library.timedOut) << "the load through the library did not exit";
    EXPECT_EQ(library.status, inProcess.status) << library.err;
    const json want = json::parse(inProcess.out);
    const json got = json::parse(library.out);
    for (const char* key : {"ok", "error", "stub_address", "tags"}) EXPECT_EQ(got[key], want[key]) << key;
    json wantCalls = want["port_calls"];
    json gotCalls = got["port_calls"];
    EXPECT_EQ(gotCalls["ReadSPC700"] > 0, wantCalls["ReadSPC700"] > 0);
    wantCalls.erase("ReadSPC700");
    gotCalls.erase("ReadSPC700");
    EXPECT_EQ(gotCalls, wantCalls);
  }
}

#ifdef _WIN64
// The hardware's library is 32-bit, which a 64-bit program cannot load: the load fails with the
// binding's error and Windows' reason, and the program neither crashes nor hangs.
TEST(CliLoad, A64BitProgramGivenThe32BitLibraryReportsError48) {
  KANTELO_REQUIRE_SHARED("corpus");
#ifndef KANTELO_FOREIGN_APU_DLL
  GTEST_SKIP() << "no 32-bit APU_DLL.DLL to try: configure with -DKANTELO_FOREIGN_APU_DLL=<path>";
#else
  const std::string dll = KANTELO_FOREIGN_APU_DLL;
  const auto r =
      runLoad({"--json", "--port-library", dll, (testing::corpusDir() / "peterlemon__twinkle.spc").string()});
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["error"]["number"], kErrLoadingDll);
  const std::string description = j["error"]["description"];
  // ERROR_BAD_EXE_FORMAT
  EXPECT_EQ(description.rfind("Error in loading DLL: " + dll + ": Windows error 193", 0), 0u) << description;
  EXPECT_NE(description.find("needs the 32-bit i686 build"), std::string::npos) << description;
#endif
}
#endif

}  // namespace
}  // namespace kantelo
