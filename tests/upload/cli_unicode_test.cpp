// kantelo-cli with names outside any one ANSI code page, é and 乐, in folders and files: every
// subcommand that opens or writes a file reaches it, and its JSON and text name it as given.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifdef KANTELO_TEST_FLAC
#include "support/flac_decode.h"
#endif
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct CliUnicode : ::testing::Test {
  testing::TempDir temp;
  fs::path folder;
  fs::path song;

  void SetUp() override {
    KANTELO_REQUIRE_SHARED("corpus");
    folder = temp.path() / testing::fromUtf8("Songs \xC3\xA9\xE4\xB9\x90");
    fs::create_directories(folder);
    song = folder / testing::fromUtf8("Twinkle \xC3\xA9\xE4\xB9\x90.spc");
    fs::copy_file(testing::corpusDir() / "peterlemon__twinkle.spc", song);
  }
  std::string text(const fs::path& p) const { return testing::utf8(p); }
};

TEST_F(CliUnicode, InfoLoadListAndRenderReachTheFiles) {
  auto r = testing::runCli({"info", "--json", text(song)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["file"], text(song));
  r = testing::runCli({"info", text(song)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(text(song)), std::string::npos) << r.out;

  const fs::path snapshot = folder / testing::fromUtf8("\xC3\xA9tat \xE4\xB9\x90.spc");
  r = testing::runCli({"load", "--json", "--resume-snapshot", text(snapshot), text(song)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["ok"], true);
  EXPECT_TRUE(fs::exists(snapshot));

  r = testing::runCli({"list", "--json", text(folder)});
  ASSERT_EQ(r.status, 0) << r.err;
  const json list = json::parse(r.out);
  EXPECT_EQ(list["path"], text(folder));
  // The folder now holds the song and the snapshot, in the order of their names.
  ASSERT_EQ(list["songs"].size(), 2u) << r.out;
  EXPECT_EQ(list["songs"][0]["name"], "Twinkle \xC3\xA9\xE4\xB9\x90.spc");
  r = testing::runCli({"list", text(folder)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Twinkle \xC3\xA9\xE4\xB9\x90.spc"), std::string::npos) << r.out;

  const fs::path wav = folder / testing::fromUtf8("out \xE4\xB9\x90.wav");
  r = testing::runCli({"render", "--seconds", "0.5", "-o", text(wav), text(song)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(fs::file_size(wav), 44u);
  EXPECT_NE(r.out.find(text(wav)), std::string::npos) << r.out;
#ifdef KANTELO_TEST_FLAC
  // FLAC by the name, resampled, written where the name says.
  const fs::path flac = folder / testing::fromUtf8("out \xE4\xB9\x90.flac");
  r = testing::runCli({"render", "--seconds", "0.5", "--rate", "44100", "-o", text(flac), text(song)});
  ASSERT_EQ(r.status, 0) << r.err;
  const testing::Decoded decoded = testing::decodeFlac(flac);
  EXPECT_EQ(decoded.rate, 44100u);
  EXPECT_EQ(decoded.samples.size(), 2 * 22050u);
#endif
}

// The port library by a path with the same names: the virtual APU's, copied there.
TEST_F(CliUnicode, ThePortLibraryLoadsFromSuchAPath) {
  const fs::path libraryFolder = folder / testing::fromUtf8("\xE4\xB9\x90");
  fs::create_directories(libraryFolder);
  const fs::path library = libraryFolder / testing::kApuDllFileName;
  fs::copy_file(testing::binDir() / testing::kApuDllFileName, library);
  auto r = testing::runCli({"load", "--json", "--port-library", text(library), text(song)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(json::parse(r.out)["ok"], true);

  // A missing one is named as given.
  const fs::path missing = libraryFolder / testing::fromUtf8("\xC3\xA9.dll");
  r = testing::runCli({"load", "--json", "--port-library", text(missing), text(song)});
  EXPECT_EQ(r.status, 1);
  const std::string description = json::parse(r.out)["error"]["description"];
  EXPECT_NE(description.find(text(missing)), std::string::npos) << description;
}

#ifndef _WIN32
// A Linux name need not be UTF-8: the JSON stays valid and keeps the name's bad byte, escaped and
// flagged as such.
TEST_F(CliUnicode, ANameThatIsNoUtf8StillGivesValidJson) {
  const fs::path latin1 = folder / "caf\xE9.spc";
  fs::copy_file(song, latin1);
  const auto r = testing::runCli({"info", "--json", latin1.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["file"], text(folder) + "/caf\\xE9.spc");
  EXPECT_EQ(j["file_escaped"], true);
}
#endif

}  // namespace
}  // namespace kantelo
