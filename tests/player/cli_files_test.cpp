// kantelo-cli's files, whole or not at all: a render or a snapshot stopped by a signal, a size
// limit or a full device leaves the file it was to replace as it was and no partial file, and
// neither ever writes over the song it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

const char* kSong = "peterlemon__twinkle.spc";
const std::string kOld = "an earlier render";

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every way of naming the input as the output is refused before anything is written: the song
// stays, and the error names the file.
TEST(CliFiles, NoCommandWritesOverItsInput) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path song = dir / "song.spc";
  fs::copy_file(testing::corpusDir() / kSong, song);
  const std::string original = testing::readText(song);
  fs::create_hard_link(song, dir / "same.spc");
  const std::string again = (dir.path() / "." / "song.spc").string();
  const std::vector<std::vector<std::string>> commands = {
      {"render", "--seconds", "1", "-o", song.string(), song.string()},
      {"render", "--direct", "--seconds", "1", "-o", (dir / "same.spc").string(), song.string()},
      {"render", "--seconds", "1", "-o", again, song.string()},
      {"load", "--resume-snapshot", song.string(), song.string()},
      {"load", "--json", "--resume-snapshot", (dir / "same.spc").string(), song.string()},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[command.size() - 2]);
    const auto r = testing::runCli(command);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("Path/File access error: "), std::string::npos) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("is the input file"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(testing::readText(song), original);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"same.spc", "song.spc"}));
  }
}

#ifndef _WIN32

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Runs kantelo-cli under a shell's file size limit (in the shell's blocks: 512 or 1024 bytes, well
// below a snapshot or a one-second WAV either way).
testing::ProcessResult runLimited(const std::vector<std::string>& args) {
  std::vector<std::string> shell = {"-c", "ulimit -f 40 && exec \"$0\" \"$@\"",
                                    testing::builtProgram("kantelo-cli").string()};
  shell.insert(shell.end(), args.begin(), args.end());
  return testing::runProcess("/bin/sh", shell);
}

TEST(CliFiles, ASizeLimitOrAFullDeviceLeavesTheOldFileAndSaysWhy) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const std::string song = (testing::corpusDir() / kSong).string();
  const fs::path wav = dir / "out.wav", snapshot = dir / "snap.spc";
  writeText(wav, kOld);
  writeText(snapshot, kOld);
  struct Case {
    std::vector<std::string> args;
    bool limited;
    std::string reason;
  };
  const Case cases[] = {
      {{"render", "--seconds", "2", "-o", wav.string(), song}, true, wav.string() + ": File too large"},
      {{"render", "--direct", "--seconds", "2", "-o", wav.string(), song},
       true,
       wav.string() + ": File too large"},
      {{"load", "--resume-snapshot", snapshot.string(), song}, true, snapshot.string() + ": File too large"},
      {{"render", "--seconds", "2", "-o", "/dev/full", song}, false, "/dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.reason);
    const auto r = c.limited ? runLimited(c.args) : testing::runCli(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("75 - Path/File access error: " + c.reason), std::string::npos) << r.err;
    EXPECT_EQ(testing::readText(wav), kOld);
    EXPECT_EQ(testing::readText(snapshot), kOld);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out.wav", "snap.spc"}));
  }
  // What is no regular file is written as it is.
  const auto toNull = testing::runCli({"render", "--seconds", "1", "-o", "/dev/null", song});
  EXPECT_EQ(toNull.status, 0) << toNull.err;
}

// A render of an hour stopped on the way: the signal still ends the program (the status says
// which), and takes the partial file with it.
TEST(CliFiles, ASignalDuringARenderLeavesTheOldFileAndNoPartialOne) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path wav = dir / "out.wav";
  const std::string cli = testing::builtProgram("kantelo-cli").string();
  const std::string song = (testing::corpusDir() / kSong).string();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    writeText(wav, kOld);
    // The child starts with every signal's default action, whatever this process ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {cli,    "render", "--direct",   "--seconds",
                                     "3600", "-o",     wav.string(), song};
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), &actions, &attr, raw.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    const auto started = std::chrono::steady_clock::now();
    while (!fs::exists(fs::path(wav) += ".part") &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the samples
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the render ended by itself, status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(testing::readText(wav), kOld);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.wav"});
  }
}

#endif

}  // namespace
}  // namespace kantelo::player
