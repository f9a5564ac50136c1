// WholeFile: a file replaced only once its new contents are complete, the old one kept otherwise.
#include "player/whole_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/platform.h"

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew(10000, 0x5A);

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Bytes contents(const fs::path& file) {
  const std::string text = testing::readText(file);
  return Bytes(text.begin(), text.end());
}

TEST(WholeFile, TheTargetChangesOnlyAtCommitAndNothingElseStays) {
  const testing::TempDir dir;
  const fs::path target = dir.write("out.wav", kOld);
  {
    WholeFile file(target);
    file.write(kNew);
    EXPECT_EQ(contents(target), kOld) << "the target changed before the commit";
    EXPECT_EQ(file.writingTo().parent_path(), target.parent_path()) << "the temporary is beside the target";
    file.commit();
  }
  EXPECT_EQ(contents(target), kNew);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.wav"});
}

// An exception on the way (the writer goes before its commit) removes the temporary; the old file
// stays as it was, and so does a stranger's file under the temporary's own name.
TEST(WholeFile, AFileNotCommittedLeavesTheOldOneAndNoTemporary) {
  const testing::TempDir dir;
  const fs::path target = dir.write("out.wav", kOld);
  dir.write("out.wav.part", kOld);
  {
    WholeFile file(target);
    EXPECT_NE(file.writingTo(), dir / "out.wav.part");
    file.write(kNew);
  }
  EXPECT_EQ(contents(target), kOld);
  EXPECT_EQ(contents(dir / "out.wav.part"), kOld);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"out.wav", "out.wav.part"}));
}

// 75 with the target's name and the system's reason; the folder is left as it was.
TEST(WholeFile, AFileThatCannotBeWrittenIsError75NamingItAndWhy) {
  const testing::TempDir dir;
  fs::create_directory(dir / "folder");
  for (const fs::path& target : {dir / "missing" / "out.wav", dir / "folder"}) {
    SCOPED_TRACE(target.string());
    try {
      writeWholeFile(target, kNew);
      ADD_FAILURE() << "no error";
    } catch (const KanteloError& e) {
      EXPECT_EQ(e.number(), kErrPathFileAccess);
      EXPECT_EQ(e.description().rfind("Path/File access error: " + target.string() + ": ", 0), 0u)
          << e.description();
      EXPECT_GT(e.description().size(), ("Path/File access error: " + target.string() + ": ").size());
    }
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST(WholeFile, TheInputIsRecognisedByWhatItIsNotByItsName) {
  const testing::TempDir dir;
  const fs::path song = dir.write("song.spc", kOld);
  fs::create_hard_link(song, dir / "link.spc");
  for (const fs::path& output : {song, dir / "link.spc", dir.path() / "." / "song.spc"}) {
    SCOPED_TRACE(output.string());
    EXPECT_THROW(refuseToOverwrite(song, output), KanteloError);
  }
  EXPECT_NO_THROW(refuseToOverwrite(song, dir / "other.wav"));
  EXPECT_EQ(contents(song), kOld);
}

#ifndef _WIN32

// What is no regular file is written as it is: /dev/null takes everything, /dev/full reports the
// full disk as its reason.
TEST(WholeFile, DevicesAreWrittenDirectly) {
  EXPECT_NO_THROW(writeWholeFile("/dev/null", kNew));
  try {
    writeWholeFile("/dev/full", kNew);
    ADD_FAILURE() << "no error";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.description(), "Path/File access error: /dev/full: No space left on device");
  }
}

// A link keeps being a link: the file it names gets the contents, with that file's permissions.
TEST(WholeFile, ALinkIsFollowedAndPermissionsKept) {
  const testing::TempDir dir;
  fs::create_directory(dir / "real");
  const fs::path real = dir.write("real/out.wav", kOld);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, dir / "link.wav");
  writeWholeFile(dir / "link.wav", kNew);
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
  EXPECT_EQ(contents(real), kNew);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"out.wav"});
}

#endif

}  // namespace
}  // namespace kantelo::player
