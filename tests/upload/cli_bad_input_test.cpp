// Every command of kantelo-cli on what is not an SPC file on disk: a folder, a FIFO that nobody
// writes, an endless device, a file it may not read, a missing file. Each ends at once with the
// reader's numbered error, and render refuses a length that is not a number as a usage error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "load_fixture.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

struct CliResult {
  int status;
  std::string output;  // stdout and stderr
  double seconds;
};

CliResult runCli(const std::string& args) {
  // The outer bound only keeps a hang from stalling the suite; the test asserts far less.
  const std::string command =
      "timeout 20 " + (kantelo::testing::binDir() / "kantelo-cli").string() + " " + args + " 2>&1";
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, seconds};
}

TEST(CliBadInput, WhatIsNotARegularFileIsRefusedAtOnceByEveryCommand) {
  testing::TempDir dir;
  const auto fifo = dir / "song.spc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto locked = dir / "locked.spc";
  testing::SpcFields{}.write(locked);
  ::chmod(locked.c_str(), 0);
  const bool canReadLocked = ::access(locked.c_str(), R_OK) == 0;  // as root

  struct Input {
    std::string path;
    const char* error;
  };
  std::vector<Input> inputs = {{(dir / "").string(), "75 - Path/File access error"},
                               {fifo.string(), "75 - Path/File access error"},
                               {"/dev/zero", "75 - Path/File access error"},
                               {(dir / "missing.spc").string(), "53 - File not found"}};
  if (!canReadLocked) inputs.push_back({locked.string(), "75 - Path/File access error"});
  const std::string wav = (dir / "out.wav").string();
  for (const auto& in : inputs) {
    for (const std::string& command :
         {"info " + in.path, "load " + in.path, "render -o " + wav + " " + in.path,
          "render --direct -o " + wav + " " + in.path}) {
      SCOPED_TRACE(command);
      const CliResult r = runCli(command);
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_NE(r.output.find(in.error), std::string::npos) << r.output;
      EXPECT_LT(r.seconds, 5.0);
    }
  }
}

TEST(CliBadInput, RenderRefusesALengthThatIsNotANumberInRange) {
  KANTELO_REQUIRE_SHARED("corpus");
  testing::TempDir dir;
  const auto song = kantelo::testing::corpusDir() / "peterlemon__twinkle.spc";
  const auto wav = dir / "out.wav";
  for (const char* seconds : {"nan", "-nan", "inf", "-1", "3601", "ten"}) {
    for (const char* direct : {"", "--direct "}) {
      SCOPED_TRACE(std::string(direct) + seconds);
      const CliResult r = runCli(std::string("render ") + direct + "--seconds " + seconds + " -o " +
                                 wav.string() + " " + song.string());
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_FALSE(std::filesystem::exists(wav));
    }
  }
}

}  // namespace
}  // namespace kantelo
