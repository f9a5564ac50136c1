// Every command of kantelo-cli on what is not an SPC file on disk: a folder, a FIFO that nobody
// writes, an endless device, a file it may not read, a missing file. Each ends at once with the
// reader's numbered error after the file's name, and render refuses a length that is not a number as a usage
// error.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "load_fixture.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

struct CliResult {
  int status;
  std::string output;  // stdout and stderr
  double seconds;
};

CliResult runCli(const std::vector<std::string>& args) {
  // The bound only keeps a hang from stalling the suite; the test asserts far less.
  const testing::ProcessResult r = testing::runCli(args, std::chrono::seconds(20));
  return {r.status, r.out + r.err, r.seconds};
}

TEST(CliBadInput, WhatIsNotARegularFileIsRefusedAtOnceByEveryCommand) {
  testing::TempDir dir;
  struct Input {
    std::string path;
    const char* error;
  };
  std::vector<Input> inputs = {{(dir / "").string(), "75 - Path/File access error"},
                               {(dir / "missing.spc").string(), "53 - File not found"}};
#ifndef _WIN32
  const auto fifo = dir / "song.spc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto locked = dir / "locked.spc";
  testing::SpcFields{}.write(locked);
  ::chmod(locked.c_str(), 0);
  const bool canReadLocked = ::access(locked.c_str(), R_OK) == 0;  // as root
  inputs.push_back({fifo.string(), "75 - Path/File access error"});
  inputs.push_back({"/dev/zero", "75 - Path/File access error"});
  if (!canReadLocked) inputs.push_back({locked.string(), "75 - Path/File access error"});
#endif
  const std::string wav = (dir / "out.wav").string();
  for (const auto& in : inputs) {
    for (const std::vector<std::string>& command : {std::vector<std::string>{"info", in.path},
                                                    {"load", in.path},
                                                    {"render", "-o", wav, in.path},
                                                    {"render", "--direct", "-o", wav, in.path}}) {
      SCOPED_TRACE(::testing::PrintToString(command));
      const CliResult r = runCli(command);
      // render takes a folder's songs into a folder, so -o naming a WAV file is a usage error.
      const bool batch = command.front() == "render" && in.path == inputs.front().path;
      EXPECT_EQ(r.status, batch ? 2 : 1) << r.output;
      EXPECT_NE(r.output.find(batch ? "not into one WAV file" : in.path + ": " + in.error), std::string::npos)
          << r.output;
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
    for (const bool direct : {false, true}) {
      SCOPED_TRACE(std::string(direct ? "--direct " : "") + seconds);
      std::vector<std::string> args = {"render", "--seconds", seconds, "-o", wav.string(), song.string()};
      if (direct) args.insert(args.begin() + 1, "--direct");
      const CliResult r = runCli(args);
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_FALSE(std::filesystem::exists(wav));
    }
  }
}

}  // namespace
}  // namespace kantelo
