// Every file of the shared corpus read and prepared as a load would, in-process and through
// kantelo-cli info, against the independently computed expectations.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "spc/free_run.h"
#include "spc/song_length.h"
#include "spc/spc_info.h"
#include "spc_bytes.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

using nlohmann::json;

// The expectations hold stubs built from the template before it showed a hand-over mark: bytes
// 48-51 were MOV A,$FE / MOV A,$FF and are now MOVW YA,$FE / MOV $F4,A. Every other byte is as recorded.
void withHandoverMark(json& e) {
  if (!e["stub"].is_string()) return;
  std::string stub = e["stub"];
  // The stub is text with two hex digits per byte, so byte 48 starts at character 96 and four
  // bytes take eight characters. If other bytes stand there, the assertion fails the test and
  // returns from this helper only: the caller reads on and the entry keeps its old stub.
  ASSERT_EQ(stub.substr(48 * 2, 8), "E4FEE4FF");
  stub.replace(48 * 2, 8, "BAFEC4F4");
  e["stub"] = stub;
}

// The expectations hold stubs that restore CONTROL with its port-clearing bits 4 and 5; the stub
// now leaves them out (byte 16), so that it waits for the host's port values.
void withoutPortClearing(json& e) {
  if (!e["stub"].is_string()) return;
  std::string stub = e["stub"];
  // Only bits 4 and 5 are dropped, so $B1 would become $81; the other bits of CONTROL must still
  // match the recording.
  const auto control = static_cast<std::uint8_t>(std::stoul(stub.substr(16 * 2, 2), nullptr, 16) & ~0x30u);
  char two[3];
  std::snprintf(two, sizeof two, "%02X", unsigned{control});
  stub.replace(16 * 2, 2, two);
  e["stub"] = stub;
}

// Both patches are applied here, so the tests never see the raw recorded stubs. A file that cannot
// be opened gives an empty list, which the count of 39 in the in-process test catches.
std::vector<json> expectations() {
  std::vector<json> all;
  std::ifstream in(testing::corpusDir() / "expected_info.jsonl");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) {
      all.push_back(json::parse(line));
      withHandoverMark(all.back());
      withoutPortClearing(all.back());
    }
  return all;
}

// Upper case without separators, as the expectations are written, because the results are compared
// as text.
std::string hexBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    text += two;
  }
  return text;
}

// kantelo-cli info with the given arguments.
testing::ProcessResult cli(std::vector<std::string> args) {
  args.insert(args.begin(), "info");
  return testing::runCli(args);
}

TEST(Corpus, InProcessMatchesExpectations) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto all = expectations();
  ASSERT_EQ(all.size(), 39u);
  for (const json& e : all) {
    const std::string name = e["file"];
    SCOPED_TRACE(name);
    const SpcInfo info = InspectSPCFile(testing::corpusDir() / name, kNoVolumeOverrides);
    EXPECT_EQ(e["tags"]["song"], info.song);
    EXPECT_EQ(e["tags"]["game"], info.game);
    EXPECT_EQ(e["tags"]["artist"], info.artist);
    const SpcImage& im = info.image;
    const json& r = e["registers"];
    // The program counter is recorded as one number: PCH $09 and PCL $02 make 2306, which is
    // $0902.
    EXPECT_EQ(r["pc"], im.PCH * 256 + im.PCL);
    EXPECT_EQ(r["a"], im.A);
    EXPECT_EQ(r["x"], im.X);
    EXPECT_EQ(r["y"], im.Y);
    EXPECT_EQ(r["psw"], im.PSW);
    EXPECT_EQ(r["sp"], im.SP);
    EXPECT_EQ(e["echo_start"], info.EchoStart);
    EXPECT_EQ(e["echo_size"], info.EchoSize);
    EXPECT_EQ(e["saved_ports"], info.SavedPorts);
    EXPECT_EQ(e["dsp_regs"], hexBytes(info.DSPRegs));
    // A file gives either a prepared image or an error, never both; the tags and registers above
    // are checked in both cases, since a file that cannot be loaded is still read.
    if (e["error"].is_null()) {
      ASSERT_TRUE(info.prepared.has_value());
      EXPECT_FALSE(info.error.has_value());
      EXPECT_EQ(e["stub_address"], info.prepared->StubAddress);
      EXPECT_EQ(e["stub"], hexBytes(std::span(info.prepared->BootStub).first(kStubLength)));
      EXPECT_EQ(info.prepared->SavedPorts, info.SavedPorts);
    } else {
      ASSERT_TRUE(info.error.has_value());
      EXPECT_FALSE(info.prepared.has_value());
      EXPECT_EQ(e["error"]["number"], info.error->number());
      EXPECT_EQ(e["error"]["description"], info.error->description());
    }
  }
}

TEST(Corpus, CommandLineMatchesExpectations) {
  KANTELO_REQUIRE_SHARED("corpus");
  // Each entry is taken by value because keys are erased from it before the final comparison.
  for (json e : expectations()) {
    const std::string name = e["file"];
    SCOPED_TRACE(name);
    const auto path = testing::corpusDir() / name;
    const auto run = cli({"--json", path.string()});
    EXPECT_EQ(run.status, e["error"].is_null() ? 0 : 1);
    json got = json::parse(run.out);
    EXPECT_EQ(got["file"], path.string());
    got.erase("file");
    // The lengths are no part of the independent reading; the song length tests check them.
    const SongLength length = ReadSongLength(path);
    // The length fields are compared with a direct ReadSongLength of the same file and then
    // erased, since the expectations do not hold them.
    EXPECT_EQ(got["length_source"], lengthSourceName(length.lengthSource));
    EXPECT_EQ(got["fade_source"], lengthSourceName(length.fadeSource));
    EXPECT_EQ(got["length_seconds"].is_null(), !length.known());
    for (const char* key : {"length_seconds", "fade_seconds", "length_source", "fade_source"}) got.erase(key);
    // Nor is the notice of a file shorter than the layout, whose missing bytes read as zeros.
    EXPECT_EQ(got.contains("notice"), std::filesystem::file_size(path) < 0x10200);
    got.erase("notice");
    e.erase("file");
    // What is left must be equal as a whole, so a key that the command adds to its JSON fails here
    // until it is erased above or added to the expectations.
    EXPECT_EQ(got, e);
    if (!e["error"].is_null()) {
      EXPECT_EQ(run.err, path.string() + ": " + std::to_string(e["error"]["number"].get<int>()) + " - " +
                             e["error"]["description"].get<std::string>() + "\n");
    }
  }
}

TEST(InfoCommand, MissingFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "absent.spc";
  for (const bool asJson : {false, true}) {
    const auto run = asJson ? cli({"--json", path.string()}) : cli({path.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path.string() + ": 53 - File not found\n");
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // The JSON form still prints a complete object for a missing file. Looking up a key in a const
  // json requires it to exist, so stub and length_seconds have to be there as null, not left out.
  const json j = json::parse(cli({"--json", path.string()}).out);
  EXPECT_EQ(j["error"], (json{{"number", 53}, {"description", "File not found"}}));
  EXPECT_TRUE(j["stub"].is_null());
  EXPECT_TRUE(j["length_seconds"].is_null());
}

// Wrong arguments exit with 2, which keeps them apart from the 1 of a file that fails. The volume
// cases mark the limits: four numbers are needed, the first may not reach 128, the third may be
// 128 but not 129, and -2 is refused although -1 is a valid value.
TEST(InfoCommand, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--volumes", "1,2,3", "x.spc"},
      {"--volumes", "1,2,129,3", "x.spc"},
      {"--volumes", "128,2,3,4", "x.spc"},
      {"--volumes", "-2,0,0,0", "x.spc"},
      {"--volumes", "1,2,3,4,5", "x.spc"},
      {"--volumes", "a,b,c,d", "x.spc"},
      {"--bogus", "x.spc"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto run = cli(args);
    EXPECT_EQ(run.status, 2);
    // An uncaught exception, such as one from parsing a,b,c,d as numbers, would make the runtime
    // print this word.
    EXPECT_EQ(run.err.find("terminate"), std::string::npos);
  }
}

TEST(InfoCommand, VolumeOverridesReachTheDspRegisters) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto path = testing::corpusDir() / "libsfx__chrono_trigger_robo.spc";
  const json plain = json::parse(cli({"--json", path.string()}).out);
  const json j = json::parse(cli({"--json", "--volumes", "0,127,128,-1", path.string()}).out);
  const std::string regs = j["dsp_regs"];
  // Register n starts at character 2n of the text. The four volumes go to $0C, $1C, $2C and $3C in
  // that order, and -1 keeps the file's own value, so the last is compared with the plain run.
  EXPECT_EQ(regs.substr(0x0C * 2, 2), "00");
  EXPECT_EQ(regs.substr(0x1C * 2, 2), "7F");
  EXPECT_EQ(regs.substr(0x2C * 2, 2), "80");
  EXPECT_EQ(regs.substr(0x3C * 2, 2), plain["dsp_regs"].get<std::string>().substr(0x3C * 2, 2));
}

TEST(InfoCommand, ReadsWellForAPerson) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto ok = cli({(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc").string()});
  EXPECT_EQ(ok.status, 0);
  EXPECT_NE(ok.out.find("Song:        Robo's Theme\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("Game:        Chrono Trigger\n"), std::string::npos);
  EXPECT_NE(ok.out.find("PC $0902"), std::string::npos);
  // $FF73 is the highest place a 77-byte run can start: it ends at $FFBF, just below the boot ROM
  // area.
  EXPECT_NE(ok.out.find("Boot stub:   $FF73 (free run)"), std::string::npos);
  EXPECT_NE(ok.out.find("Length:      92.000 s (id666 text), fade 1.000 s (id666 text)\n"),
            std::string::npos);
  const std::string wagyan = (testing::corpusDir() / "libsfx__wagyan_paradise_xid6.spc").string();
  const auto bad = cli({wagyan});
  EXPECT_EQ(bad.status, 1);
  // The tags still go to standard output when the file cannot be loaded; only the error line goes
  // to standard error.
  EXPECT_NE(bad.out.find("Game:        Wagyan Paradise\n"), std::string::npos);
  EXPECT_EQ(bad.err, wagyan + ": -2000000 - This spc file does not have sufficient ram to be loaded\n");
}

}  // namespace
}  // namespace kantelo
