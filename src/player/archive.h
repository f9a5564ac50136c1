#pragma once
// The songs inside an archive (.rsn/.rar, .zip, .7z, tar and compressed tar), read into memory
// through libarchive: nothing is written to disk. A bad entry is reported and skipped, and the
// songs around it are still read.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kantelo::player {

struct ArchiveSong {
  std::string name;  // its path inside the archive, as UTF-8
  std::vector<std::uint8_t> bytes;
};

// Something that could not be listed: an entry (by name) or, with an empty name, the archive.
struct ArchiveProblem {
  std::string name;
  std::string message;
};

struct ArchiveContents {
  std::vector<ArchiveSong> songs;  // in the archive's order
  std::vector<ArchiveProblem> problems;
};

// Whether this build reads archives at all (a Windows build made without libarchive does not).
bool archivesSupported();
// What a caller shows when it does not: "archives are not supported in this build".
extern const char* const kArchivesUnsupported;

// The largest song entry read: a whole SPC file with the largest extended tag anything reads.
std::size_t maxSongEntryBytes();
// The most songs taken from one archive; the rest are reported and left out.
inline constexpr std::size_t kMaxArchiveSongs = 1024;

// Whether a name inside an archive or a folder is a song's (.spc, or the numbered .sp0-.sp9 of
// some sets), whatever its case.
bool isSongName(const std::string& name);

// Reads the songs of the archive held in data, or of the archive file at path (read as it goes,
// never written). Never throws for the archive's contents: a file that is no archive at all gives
// one problem with an empty name.
ArchiveContents readArchive(std::span<const std::uint8_t> data);
ArchiveContents readArchive(const std::filesystem::path& path);

}  // namespace kantelo::player
