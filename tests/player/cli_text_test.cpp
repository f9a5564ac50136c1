// kantelo-cli's text of what a song brings: tags and names with control characters reach a
// terminal escaped (a song cannot retitle or clear it) and JSON exactly; a name that is no UTF-8
// goes into JSON losslessly instead of failing the whole output. And the smaller promises of
// the commands: play's exit status, its terminal put back after any signal that ends it, a short
// file's notice, NaN refused.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "spc/spc_bytes.h"
#include "support/platform.h"
#include "support/shared_data.h"

#ifndef _WIN32
#include <termios.h>
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// A corpus song with its extended tag cut off and these fixed fields.
Bytes songTagged(const std::string& song, const std::string& game, const std::string& artist) {
  const std::string file = testing::readText(testing::corpusDir() / "libsfx__chrono_trigger_robo.spc");
  Bytes bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(testing::kSpcSize));
  const auto put = [&](std::size_t at, const std::string& text) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 32, 0);
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(0x2E, song);
  put(0x4E, game);
  put(0xB1, artist);
  return bytes;
}

// Tag bytes are Windows-1252: $81 is one of the bytes it leaves undefined, read as the C1 control.
const std::string kSongTag = "\x1B]0;owned\x07";
const std::string kGameTag = "a\rb\nc";
const std::string kArtistTag = "\x1B[2J\x81x";

bool hasControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

TEST(CliText, ControlCharactersInTagsAndNamesReachATerminalEscaped) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path song = dir.write("tags.spc", songTagged(kSongTag, kGameTag, kArtistTag));
  const Bytes plain = songTagged("Plain", "", "");
  dir.write("esc\x1B[31m.spc", plain);
  const std::vector<std::vector<std::string>> commands = {
      {"info", song.string()},
      {"load", song.string()},
      {"list", dir.path().string()},
      {"play", "--seconds", "0.05", dir.path().string()},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const auto r = testing::runCli(command);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(hasControls(r.out)) << r.out;
    EXPECT_FALSE(hasControls(r.err)) << r.err;
    EXPECT_NE(r.out.find("\\x1B]0;owned\\x07"), std::string::npos) << r.out;
    if (command[0] != "load") {
      EXPECT_NE(r.out.find("a\\x0Db\\x0Ac"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\\x1B[2J\\xC2\\x81x"), std::string::npos) << r.out;
    }
  }
  // JSON keeps the exact text.
  const auto info = testing::runCli({"info", "--json", song.string()});
  ASSERT_EQ(info.status, 0) << info.err;
  const auto tags = nlohmann::json::parse(info.out)["tags"];
  EXPECT_EQ(tags["song"], kSongTag);
  EXPECT_EQ(tags["game"], kGameTag);
  EXPECT_EQ(tags["artist"], "\x1B[2J\xC2\x81x");
}

#ifndef _WIN32

// A Latin-1 name beside a UTF-8 one: every JSON output still comes out whole, the name escaped
// with a flag beside it, and the rest of the output as it would be.
TEST(CliText, ANameThatIsNoUtf8IsCarriedLosslesslyInJson) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const Bytes bytes = songTagged("Caf\xE9", "", "");
  const fs::path latin1 = dir.write("caf\xE9.spc", bytes);
  dir.write("plain.spc", bytes);

  const auto list = testing::runCli({"list", "--json", dir.path().string()});
  ASSERT_EQ(list.status, 0) << list.err;
  const auto songs = nlohmann::json::parse(list.out)["songs"];
  ASSERT_EQ(songs.size(), 2u) << list.out;
  EXPECT_EQ(songs[0]["name"], "caf\\xE9.spc");
  EXPECT_EQ(songs[0]["name_escaped"], true);
  EXPECT_EQ(songs[0]["song"], "Caf\xC3\xA9");  // the tag itself is Windows-1252, read as such
  EXPECT_EQ(songs[1]["name"], "plain.spc");
  EXPECT_FALSE(songs[1].contains("name_escaped"));

  const auto info = testing::runCli({"info", "--json", latin1.string()});
  ASSERT_EQ(info.status, 0) << info.err;
  const auto infoJson = nlohmann::json::parse(info.out);
  EXPECT_EQ(infoJson["file"], (dir.path() / "caf").string() + "\\xE9.spc");
  EXPECT_EQ(infoJson["file_escaped"], true);

  const auto load = testing::runCli({"load", "--json", latin1.string()});
  ASSERT_EQ(load.status, 0) << load.err;
  const auto loadJson = nlohmann::json::parse(load.out);
  EXPECT_EQ(loadJson["ok"], true);
  EXPECT_EQ(loadJson["file_escaped"], true);
  EXPECT_FALSE(loadJson.contains("notice"));  // a whole file
}

#endif

// play ends with 1 when not one song loads; NaN and infinities are no lengths to play.
TEST(CliText, PlayFailsWhenNoSongLoadsAndRefusesNaN) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  Bytes full = songTagged("", "", "");
  // No byte repeats its neighbour and no echo buffer: no room anywhere for the boot stub.
  for (std::size_t i = 0; i < 0x10000; ++i) full[0x100 + i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  full[0x10100 + 0x7D] = 0;  // EDL
  const fs::path song = dir.write("full.spc", full);
  const auto r = testing::runCli({"play", "--seconds", "0.05", song.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("full.spc: -2000000 - "), std::string::npos) << r.err;
  for (const char* seconds : {"nan", "inf", "-inf"}) {
    const auto bad = testing::runCli({"play", "--seconds", seconds, song.string()});
    EXPECT_EQ(bad.status, 2) << seconds << ": " << bad.out << bad.err;
  }
}

// A file shorter than an SPC file's 66048 bytes still loads, its missing bytes zeros, and every
// command that loads it says so; load's JSON too. play takes songs as a list does, which names such a
// file and passes it over.
TEST(CliText, AShortFileLoadsWithANotice) {
  const testing::TempDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE(size);
    const fs::path song = dir.write("short.spc", Bytes(size, 0));
    const std::string notice = song.string() + ": " + std::to_string(size) +
                               " bytes, shorter than an SPC file's 66048: the missing bytes read as zeros";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"load", song.string()},
          {"info", song.string()},
          {"render", "--seconds", "0.05", "-o", (dir / "out.wav").string(), song.string()}}) {
      SCOPED_TRACE(command[0]);
      const auto r = testing::runCli(command);
      EXPECT_NE(r.err.find(notice), std::string::npos) << r.err;
    }
    const auto json = testing::runCli({"load", "--json", song.string()});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out)["notice"], notice);
    const auto play = testing::runCli({"play", "--seconds", "0.05", song.string()});
    EXPECT_EQ(play.status, 1);
    EXPECT_NE(play.err.find("short.spc: not an SPC file"), std::string::npos) << play.err;
  }
}

#ifndef _WIN32

// play on a terminal of its own (a pseudo-terminal) turns echo off for its keys; whichever signal
// ends it, the terminal has echo and lines back, and the status says which signal it was.
TEST(CliText, PlayPutsTheTerminalBackOnEverySignalThatEndsIt) {
  KANTELO_REQUIRE_SHARED("corpus");
  const std::string cli = testing::builtProgram("kantelo-cli").string();
  const std::string song = (testing::corpusDir() / "peterlemon__twinkle.spc").string();
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A session of its own, whose controlling terminal the pseudo-terminal becomes.
      setsid();
      const int slave = open(slaveName.c_str(), O_RDWR);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(s, SIG_DFL);
      execl(cli.c_str(), cli.c_str(), "play", "--seconds", "60", song.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    const auto drain = [&] {
      char buffer[4096];
      while (read(master, buffer, sizeof buffer) > 0) {
      }
    };
    termios t{};
    const auto started = std::chrono::steady_clock::now();
    bool raw = false;
    while (!raw && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
      drain();
      raw = tcgetattr(slave, &t) == 0 && !(t.c_lflag & ECHO);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(raw) << "play never took the terminal's keys";
    kill(pid, signal);
    int status = 0;
    for (int waited = 0; waited < 10000 && waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
      drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (kill(pid, 0) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still playing 10 s after the signal";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_TRUE((t.c_lflag & ECHO) && (t.c_lflag & ICANON)) << "the terminal was left raw";
    close(slave);
    close(master);
  }
}

#endif

}  // namespace
}  // namespace kantelo::player
