// Playlists of folders, single files and archives made at test time from corpus files in every
// format libarchive writes, the RAR fixtures with their odd entries, and archives that are damaged.
#include "player/playlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "spc/tag_reader.h"
#include "support/platform.h"
#include "support/shared_data.h"

#ifdef KANTELO_TEST_ARCHIVES
#include "archive_maker.h"
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Three songs that load, one with each kind of length tag.
const char* const kSongs[] = {"libsfx__chrono_trigger_robo.spc",
                              "chipplayer__kdl3_mission_completed_xid6.spc", "snesapu__elix_nu_ferris.spc"};

Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool hasProblem(const Playlist& list, const std::string& name, const std::string& words) {
  return std::any_of(list.problems().begin(), list.problems().end(), [&](const PlaylistProblem& p) {
    return p.name == name && p.message.find(words) != std::string::npos;
  });
}

std::string problemsText(const Playlist& list) {
  std::string text;
  for (const auto& p : list.problems()) text += "[" + p.name + ": " + p.message + "] ";
  return text;
}

// An entry must say what the file itself says.
void expectDescribes(const PlaylistEntry& e, const fs::path& original) {
  const Bytes bytes = readAll(original);
  const SpcFile file(original);
  EXPECT_EQ(e.song, GetTag(file, 1));
  EXPECT_EQ(e.game, GetTag(file, 2));
  EXPECT_EQ(e.artist, GetTag(file, 3));
  const SongLength l = ReadSongLength(bytes);
  EXPECT_EQ(e.length.lengthSource, l.lengthSource);
  EXPECT_DOUBLE_EQ(e.length.lengthSeconds, l.lengthSeconds);
  EXPECT_DOUBLE_EQ(e.length.fadeSeconds, l.fadeSeconds);
}

TEST(TrackFromName, Table) {
  const std::pair<const char*, int> cases[] = {
      {"07 Title.spc", 7}, {"07-Title.spc", 7},     {"ff6-07.spc", 7},     {"smw_12.spc", 12},
      {"Song 3.spc", 3},   {"dir/103. x.spc", 103}, {"7th Heaven.spc", 0}, {"title.spc", 0},
      {"mmx2.spc", 0},     {"1234 long.spc", 0},    {"0.spc", 0},          {"a-1.spc", 1},
  };
  for (const auto& [name, track] : cases) EXPECT_EQ(trackFromName(name), track) << name;
}

TEST(Playlist, FolderSongsSortedByNameWithoutSubfolders) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path corpus = testing::corpusDir();
  fs::copy_file(corpus / kSongs[0], dir / "b.spc");
  fs::copy_file(corpus / kSongs[1], dir / "A.spc");
  fs::copy_file(corpus / kSongs[2], dir / "c.SPC");
  std::ofstream(dir / "notes.txt") << "not a song";
  fs::create_directories(dir / "sub");
  fs::copy_file(corpus / kSongs[0], dir / "sub" / "d.spc");

  const Playlist list = Playlist::open(dir.path());
  ASSERT_EQ(list.size(), 3u) << problemsText(list);
  EXPECT_TRUE(list.problems().empty()) << problemsText(list);
  EXPECT_EQ(list[0].name, "A.spc");
  EXPECT_EQ(list[1].name, "b.spc");
  EXPECT_EQ(list[2].name, "c.SPC");
  expectDescribes(list[0], corpus / kSongs[1]);
  expectDescribes(list[1], corpus / kSongs[0]);
  // A folder's songs are loaded from their files, so nothing is kept in memory.
  EXPECT_EQ(list[1].path, dir / "b.spc");
  EXPECT_EQ(list[1].bytes, nullptr);
  EXPECT_EQ(list.bytesOf(1), readAll(corpus / kSongs[0]));
}

TEST(Playlist, SingleFilesAndWhatIsNoPlaylist) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  // A song is known by its signature as well as by its name.
  fs::copy_file(testing::corpusDir() / kSongs[0], dir / "song.bin");
  const Playlist one = Playlist::open(dir / "song.bin");
  ASSERT_EQ(one.size(), 1u) << problemsText(one);
  expectDescribes(one[0], testing::corpusDir() / kSongs[0]);

  const Playlist missing = Playlist::open(dir / "absent.spc");
  EXPECT_TRUE(missing.empty());
  EXPECT_TRUE(hasProblem(missing, "absent.spc", "not found"));

  fs::create_directories(dir / "empty");
  const Playlist none = Playlist::open(dir / "empty");
  EXPECT_TRUE(hasProblem(none, "empty", "no SPC files"));
}

// A list names what is no song instead of giving it a row: a file without the signature and files
// cut short before the end of the song's state (header-only tag samples, a truncated rip).
TEST(Playlist, FilesThatAreNoSongsAreNamedNotListed) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const fs::path corpus = testing::corpusDir();
  fs::copy_file(corpus / kSongs[0], dir / "1 song.spc");
  fs::copy_file(corpus / "peterlemon__raw_playnoise_not_spc.spc", dir / "2 raw.spc");
  fs::copy_file(corpus / "spctag__hdr_text_axelay.spc", dir / "3 header.spc");
  fs::copy_file(corpus / "spctag__hdr_notag_flag_axelay.spc", dir / "4 header.spc");
  fs::copy_file(corpus / "snesapu__b0rked_chrono_trigger_truncated.spc", dir / "5 cut.spc");
  std::ofstream(dir / "6 empty.spc").close();
  // The signature's version is not what makes a song: this one reads "v0.3".
  fs::copy_file(corpus / "pyid666__snesgss_no_tag_v03nul.spc", dir / "7 song.spc");
  const Playlist list = Playlist::open(dir.path());
  ASSERT_EQ(list.size(), 2u) << problemsText(list);
  EXPECT_EQ(list[0].name, "1 song.spc");
  EXPECT_EQ(list[1].name, "7 song.spc");
  EXPECT_EQ(list.problems().size(), 5u) << problemsText(list);
  EXPECT_TRUE(hasProblem(list, "2 raw.spc", "not an SPC file")) << problemsText(list);
  EXPECT_TRUE(hasProblem(list, "6 empty.spc", "not an SPC file")) << problemsText(list);
  EXPECT_TRUE(hasProblem(list, "3 header.spc", "cut short (213 bytes")) << problemsText(list);
  EXPECT_TRUE(hasProblem(list, "4 header.spc", "cut short (256 bytes")) << problemsText(list);
  EXPECT_TRUE(hasProblem(list, "5 cut.spc", "cut short (58978 bytes")) << problemsText(list);

  // One such file on its own is no list either.
  const Playlist one = Playlist::open(dir / "2 raw.spc");
  EXPECT_TRUE(one.empty());
  EXPECT_TRUE(hasProblem(one, "2 raw.spc", "not an SPC file")) << problemsText(one);
}

#ifndef _WIN32
// A file that cannot be read is reported by name and the rest of the folder still plays.
TEST(Playlist, FolderWithAnUnreadableSong) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  fs::copy_file(testing::corpusDir() / kSongs[0], dir / "1.spc");
  ASSERT_EQ(mkfifo((dir / "2.spc").c_str(), 0600), 0);
  const Playlist list = Playlist::open(dir.path());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "1.spc");
  EXPECT_TRUE(hasProblem(list, "2.spc", "75")) << problemsText(list);
}
#endif

#ifdef KANTELO_TEST_ARCHIVES

using testing::MadeEntry;

// The corpus songs in a folder of their own, a text file and a picture beside them, as sets come.
std::vector<MadeEntry> songSet() {
  std::vector<MadeEntry> entries = {{"Set/", {}, MadeEntry::Folder}};
  int n = 1;
  for (const char* song : kSongs)
    entries.push_back({"Set/0" + std::to_string(n++) + " " + song, readAll(testing::corpusDir() / song)});
  entries.push_back({"Set/info.txt", {'h', 'i'}});
  return entries;
}

TEST(ArchivePlaylist, EveryWritableFormatReadsBack) {
  KANTELO_REQUIRE_SHARED("corpus");
  ASSERT_TRUE(archivesSupported());
  const testing::TempDir dir;
  const auto entries = songSet();
  for (const testing::ArchiveFormat& format : testing::kWritableFormats) {
    SCOPED_TRACE(format.name);
    const fs::path path = dir / (std::string("set.") + format.name);
    testing::makeArchive(path, format, entries);
    const Playlist list = Playlist::open(path);
    EXPECT_TRUE(list.problems().empty()) << problemsText(list);
    ASSERT_EQ(list.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(list[i].name, entries[i + 1].name);
      EXPECT_EQ(list[i].track, static_cast<int>(i + 1));
      EXPECT_TRUE(list[i].path.empty());
      ASSERT_NE(list[i].bytes, nullptr);
      EXPECT_EQ(*list[i].bytes, entries[i + 1].bytes);
      expectDescribes(list[i], testing::corpusDir() / kSongs[i]);
    }
    // The same archive read from memory lists the same.
    const Playlist inMemory = Playlist::fromArchive(readAll(path), "set");
    ASSERT_EQ(inMemory.size(), 3u);
    EXPECT_EQ(*inMemory[2].bytes, entries[3].bytes);
  }
}

TEST(ArchivePlaylist, OddEntriesAreReportedAndTheRestIsListed) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const Bytes song = readAll(testing::corpusDir() / kSongs[0]);
  Bytes huge = song;
  huge.resize(maxSongEntryBytes() + 1, 0x55);
  Bytes atCap = song;
  atCap.resize(maxSongEntryBytes(), 0);
  const std::vector<MadeEntry> entries = {
      {"good.spc", song},
      {"link.spc", {}, MadeEntry::Symlink, "good.spc"},
      {"hard.spc", {}, MadeEntry::Hardlink, "good.spc"},
      {"folder.spc/", {}, MadeEntry::Folder},
      {"huge.spc", huge},
      {"cap.spc", atCap},
      {"empty.spc", {}},
      {"readme.txt", {'x'}},
  };
  for (const char* format : {"tar", "tar.gz"}) {
    SCOPED_TRACE(format);
    const auto* f =
        std::find_if(std::begin(testing::kWritableFormats), std::end(testing::kWritableFormats),
                     [&](const testing::ArchiveFormat& w) { return std::string(w.name) == format; });
    const fs::path path = dir / (std::string("odd.") + format);
    testing::makeArchive(path, *f, entries);
    const Playlist list = Playlist::open(path);
    ASSERT_EQ(list.size(), 2u) << problemsText(list);
    EXPECT_EQ(list[0].name, "good.spc");
    EXPECT_EQ(list[1].name, "cap.spc");
    EXPECT_EQ(list[1].bytes->size(), maxSongEntryBytes());
    EXPECT_TRUE(hasProblem(list, "link.spc", "symbolic link")) << problemsText(list);
    EXPECT_TRUE(hasProblem(list, "hard.spc", "hard link"));
    EXPECT_TRUE(hasProblem(list, "folder.spc", "folder"));
    EXPECT_TRUE(hasProblem(list, "huge.spc", "too large"));
    EXPECT_TRUE(hasProblem(list, "empty.spc", "empty"));
    EXPECT_EQ(list.problems().size(), 5u) << problemsText(list);
  }
}

TEST(ArchivePlaylist, DamagedArchives) {
  KANTELO_REQUIRE_SHARED("corpus");
  const testing::TempDir dir;
  const auto entries = songSet();
  for (const char* format : {"zip", "tar.gz", "7z"}) {
    SCOPED_TRACE(format);
    const auto* f =
        std::find_if(std::begin(testing::kWritableFormats), std::end(testing::kWritableFormats),
                     [&](const testing::ArchiveFormat& w) { return std::string(w.name) == format; });
    const fs::path whole = dir / (std::string("whole.") + format);
    testing::makeArchive(whole, *f, entries);
    Bytes bytes = readAll(whole);
    // Cut off in the middle: whatever comes, a list without a crash, and a word about the damage.
    bytes.resize(bytes.size() / 2);
    const Playlist cut = Playlist::fromArchive(bytes, "cut");
    EXPECT_FALSE(cut.problems().empty());
    EXPECT_LT(cut.size(), 3u);
    for (const PlaylistEntry& e : cut.entries()) EXPECT_LE(e.bytes->size(), maxSongEntryBytes());
  }
  // A zip cut off inside its second song: the first song is listed, the second is named once with
  // why, and the archive itself is not counted as a lost entry.
  const fs::path whole = dir / "whole.zip";
  testing::makeArchive(whole, testing::kWritableFormats[0], entries);
  Bytes bytes = readAll(whole);
  const std::string second = entries[2].name;
  const auto at = std::search(bytes.begin(), bytes.end(), second.begin(), second.end());
  ASSERT_NE(at, bytes.end());
  bytes.resize(static_cast<std::size_t>(at - bytes.begin()) + second.size() + 2000);
  const Playlist cut = Playlist::fromArchive(bytes, "cut.zip");
  ASSERT_EQ(cut.size(), 1u) << problemsText(cut);
  EXPECT_EQ(cut[0].name, entries[1].name);
  ASSERT_EQ(cut.problems().size(), 1u) << problemsText(cut);
  EXPECT_EQ(cut.problems()[0].name, second);
  EXPECT_NE(cut.problems()[0].message.find("could not be read: "), std::string::npos) << problemsText(cut);
  EXPECT_NE(cut.problems()[0].message.find("the archive cannot be read past it"), std::string::npos);

  // Not an archive at all.
  const fs::path junk = dir / "junk.zip";
  std::ofstream(junk) << std::string(5000, 'j');
  const Playlist none = Playlist::open(junk);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(hasProblem(none, "junk.zip", "not an archive")) << problemsText(none);
  // An archive of other things.
  const fs::path texts = dir / "texts.zip";
  testing::makeArchive(texts, testing::kWritableFormats[0],
                       {{"a.txt", {'a'}}, {"b/", {}, MadeEntry::Folder}});
  EXPECT_TRUE(hasProblem(Playlist::open(texts), "texts.zip", "no SPC files"));
}

// The two RAR fixtures: no songs, names in several scripts, links and folders. (This libarchive
// reads RAR 5's hard link as an empty file, which its .txt name keeps out of the list anyway.)
TEST(ArchivePlaylist, RarFixtures) {
  KANTELO_REQUIRE_SHARED("archives");
  const fs::path dir = testing::sharedDir() / "archives";
  const Playlist rar5 = Playlist::open(dir / "rar5_unicode_links.rar");
  EXPECT_TRUE(rar5.empty());
  EXPECT_TRUE(hasProblem(rar5, "rar5_unicode_links.rar", "no SPC files")) << problemsText(rar5);
  EXPECT_TRUE(std::any_of(rar5.problems().begin(), rar5.problems().end(), [](const PlaylistProblem& p) {
    return p.message.find("symbolic link") != std::string::npos && p.name.rfind("\xF0\x9D\x92\xAE", 0) == 0;
  })) << problemsText(rar5);

  const Playlist rar4 = Playlist::open(dir / "rar4_unicode_folders.rar");
  EXPECT_TRUE(rar4.empty());
  EXPECT_TRUE(hasProblem(rar4, "rar4_unicode_folders.rar", "no SPC files")) << problemsText(rar4);
  // RAR 4 keeps Unicode names in a form of its own; they must come out as UTF-8 whatever the locale.
  EXPECT_TRUE(hasProblem(
      rar4, "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB",
      "symbolic link"))
      << problemsText(rar4);
}

#else

TEST(ArchivePlaylist, NotSupportedInThisBuild) {
  const testing::TempDir dir;
  std::ofstream(dir / "set.rsn") << "Rar!";
  const Playlist list = Playlist::open(dir / "set.rsn");
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(hasProblem(list, "set.rsn", "archives are not supported in this build"));
}

#endif

}  // namespace
}  // namespace kantelo::player
