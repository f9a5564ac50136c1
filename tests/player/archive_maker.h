/*
 * Builds small archives on disk from entries listed in memory, so a test can state exactly what a
 * set contains. A caller fills a list of MadeEntry, picks an ArchiveFormat and passes both to
 * makeArchive, which sets up a libarchive writer and then writes a header for each entry, followed
 * by the bytes if it is a file that has some. The ASSERT macros return from makeArchive alone, so
 * a test that calls it carries on after a failure unless it checks for one.
 */
#pragma once
// Archives made at test time with libarchive's writer, in a test's own folder: songs, the text
// files sets carry beside them, and the odd entries a listing must survive.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kantelo::testing {

struct MadeEntry {
  enum Kind { File, Folder, Symlink, Hardlink };
  // The defaults make {"one.spc", bytes} a regular file; a folder is {"bad.spc", {},
  // MadeEntry::Folder}. Bytes given to other kinds than File are not written.
  MadeEntry(std::string n, std::vector<std::uint8_t> b = {}, Kind k = File, std::string t = {})
      : name(std::move(n)), bytes(std::move(b)), kind(k), target(std::move(t)) {}
  // Handed to libarchive as UTF-8 without any check, so a test can ask for names such as
  // "../../escape.spc".
  std::string name;
  std::vector<std::uint8_t> bytes;
  Kind kind = File;
  std::string target;  // of a link
};

// One archive format as libarchive writes it: a format and an optional compression.
struct ArchiveFormat {
  const char* name;  // also the file's extension
  int (*format)(archive*);
  int (*filter)(archive*);  // nullptr: none
};

// Zip has to stay first: batch_render_test.cpp takes element 0 for its set.zip.
inline const ArchiveFormat kWritableFormats[] = {
    {"zip", archive_write_set_format_zip, nullptr},
    {"7z", archive_write_set_format_7zip, nullptr},
    {"tar", archive_write_set_format_pax_restricted, nullptr},
    {"gnu.tar", archive_write_set_format_gnutar, nullptr},
    {"tar.gz", archive_write_set_format_ustar, archive_write_add_filter_gzip},
    {"tar.bz2", archive_write_set_format_pax_restricted, archive_write_add_filter_bzip2},
    {"tar.xz", archive_write_set_format_pax_restricted, archive_write_add_filter_xz},
    {"tar.zst", archive_write_set_format_pax_restricted, archive_write_add_filter_zstd},
    {"tar.lz4", archive_write_set_format_pax_restricted, archive_write_add_filter_lz4},
    {"tar.Z", archive_write_set_format_ustar, archive_write_add_filter_compress},
};

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes entries into path in the given format; fails the test when libarchive refuses.
inline void makeArchive(const std::filesystem::path& path, const ArchiveFormat& f,
                        const std::vector<MadeEntry>& entries) {
  archive* a = archive_write_new();
  ASSERT_EQ(f.format(a), ARCHIVE_OK) << archive_error_string(a);
  if (f.filter) {
    ASSERT_EQ(f.filter(a), ARCHIVE_OK) << archive_error_string(a);
  }
#ifdef _WIN32
  ASSERT_EQ(archive_write_open_filename_w(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
#else
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
#endif
  for (const MadeEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, e.name.c_str());
    archive_entry_set_perm(entry, 0644);
    // A fixed time keeps the entries independent of when the test runs.
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.kind) {
      case MadeEntry::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size must be known before the header is written, as tar stores it ahead of the data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
        break;
      case MadeEntry::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case MadeEntry::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink_utf8(entry, e.target.c_str());
        break;
      case MadeEntry::Hardlink:
        // A hard link is a regular file entry with a link target; it gets neither size nor data
        // here.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink_utf8(entry, e.target.c_str());
        break;
    }
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name << ": " << archive_error_string(a);
    if (e.kind == MadeEntry::File && !e.bytes.empty()) {
      ASSERT_EQ(archive_write_data(a, e.bytes.data(), e.bytes.size()),
                static_cast<la_ssize_t>(e.bytes.size()));
    }
    archive_entry_free(entry);
  }
  // Closing writes what is still pending, such as zip's central directory, so a failure can first
  // show up here.
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
  archive_write_free(a);
}

}  // namespace kantelo::testing
