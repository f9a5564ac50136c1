#include "player/archive.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "base/text_format.h"
#include "spc/song_length.h"

#ifdef KANTELO_HAVE_ARCHIVE
#include <archive.h>
#include <archive_entry.h>
#ifndef _WIN32
#include <locale.h>
#endif
#ifdef KANTELO_ARCHIVE_ON_DEMAND
#include "player/shared_library.h"
#endif
#endif

namespace kantelo::player {

const char* const kArchivesUnsupported = "archives are not supported in this build";

std::size_t maxSongEntryBytes() {
  return spcReadLimit();
}

bool isSongName(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "spc" || (ext[0] == 's' && ext[1] == 'p' && ext[2] >= '0' && ext[2] <= '9');
}

#ifndef KANTELO_HAVE_ARCHIVE

bool archivesSupported() {
  return false;
}

ArchiveContents readArchive(std::span<const std::uint8_t>) {
  return {{}, {{"", kArchivesUnsupported}}};
}

ArchiveContents readArchive(const std::filesystem::path&) {
  return {{}, {{"", kArchivesUnsupported}}};
}

#else

namespace {

#ifdef KANTELO_ARCHIVE_ON_DEMAND
// libarchive and the dozen compression libraries it links are opened when the first archive is.
SharedLibrary libarchive{"libarchive.so.13"};
KANTELO_LAZY_FUNCTION(libarchive, archive_read_new);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_free);
KANTELO_LAZY_FUNCTION(libarchive, archive_error_string);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_gzip);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_bzip2);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_xz);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_lzma);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_zstd);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_lz4);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_filter_compress);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_format_zip);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_format_7zip);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_format_rar);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_format_rar5);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_support_format_tar);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_open_memory);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_open_filename);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_next_header);
KANTELO_LAZY_FUNCTION(libarchive, archive_read_data);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_pathname);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_pathname_utf8);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_hardlink);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_symlink);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_filetype);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_is_encrypted);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_size_is_set);
KANTELO_LAZY_FUNCTION(libarchive, archive_entry_size);

bool libraryOpens() {
  return libarchive.open();
}
std::string libraryMissing() {
  return "archives cannot be read: " + libarchive.error();
}
#else
bool libraryOpens() {
  return true;
}
std::string libraryMissing() {
  return {};
}
#endif

// An archive of a million empty entries must not keep a listing busy for long.
constexpr std::size_t kMaxEntries = 65536;
// Failed headers in a row after which the archive is taken as unreadable from there on.
constexpr int kMaxFailedHeaders = 16;

#ifdef _WIN32
// On Windows libarchive turns entry names into UTF-8 through the system's code page functions,
// whatever the locale.
class Utf8NamesForThisThread {
 public:
  Utf8NamesForThisThread() {}
};
#else
// libarchive turns entry names into UTF-8 through the current locale's character set: in the "C"
// locale a name in RAR's Unicode form does not convert at all. A UTF-8 character type for this
// thread alone, while an archive is read, leaves the program's own locale as it is.
class Utf8NamesForThisThread {
 public:
  Utf8NamesForThisThread() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      utf8_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
      if (utf8_) break;
    }
    if (utf8_) previous_ = uselocale(utf8_);
  }
  ~Utf8NamesForThisThread() {
    if (!utf8_) return;
    uselocale(previous_);
    freelocale(utf8_);
  }
  Utf8NamesForThisThread(const Utf8NamesForThisThread&) = delete;
  Utf8NamesForThisThread& operator=(const Utf8NamesForThisThread&) = delete;

 private:
  locale_t utf8_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};
#endif

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

std::string errorText(archive* a, std::string_view fallback) {
  const char* text = archive_error_string(a);
  return text && *text ? std::string(text) : std::string(fallback);
}

// Only the formats songs are shipped in, and only the decompressors libarchive has built in: a
// filter it would run as an outside program on the archive's bytes is left out.
ArchiveHandle newReader() {
  using Support = int (*)(archive*);
  std::vector<Support> filters = {archive_read_support_filter_gzip,    archive_read_support_filter_bzip2,
                                  archive_read_support_filter_xz,      archive_read_support_filter_lzma,
                                  archive_read_support_filter_zstd,    archive_read_support_filter_lz4,
                                  archive_read_support_filter_compress};
  for (;;) {
    ArchiveHandle a(archive_read_new());
    if (!a) return a;
    for (Support format :
         {archive_read_support_format_zip, archive_read_support_format_7zip, archive_read_support_format_rar,
          archive_read_support_format_rar5, archive_read_support_format_tar})
      format(a.get());
    // ARCHIVE_WARN: registered, but through an outside program.
    const auto external =
        std::find_if(filters.begin(), filters.end(), [&](Support f) { return f(a.get()) == ARCHIVE_WARN; });
    if (external == filters.end()) return a;
    filters.erase(external);
  }
}

// The entry's path as UTF-8, a folder's without its closing slash.
std::string entryName(archive_entry* entry) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
  std::string name = raw ? raw : "(no name)";
#ifdef _WIN32
  // A name that came as UTF-16 (RAR's Unicode names) is kept only in the wide form on Windows,
  // which gives neither UTF-8 nor the code page's form when the code page cannot hold it.
  const wchar_t* wide = utf8 ? nullptr : archive_entry_pathname_w(entry);
  if (wide) name = textFromPath(std::filesystem::path(std::wstring(wide)));
#endif
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// Why an entry is not taken as a song, or empty when it is one to read.
std::string refusal(archive_entry* entry, const std::string& name) {
  if (archive_entry_hardlink(entry)) return "a hard link, not a song: skipped";
  const auto type = archive_entry_filetype(entry);
  if (type == AE_IFLNK || archive_entry_symlink(entry)) return "a symbolic link, not a song: skipped";
  if (type == AE_IFDIR) return isSongName(name) ? "a folder, not a song: skipped" : "";
  if (type != AE_IFREG && type != 0) return isSongName(name) ? "not a regular file: skipped" : "";
  if (!isSongName(name)) return "";
  if (archive_entry_is_encrypted(entry)) return "encrypted: skipped";
  if (archive_entry_size_is_set(entry) &&
      archive_entry_size(entry) > static_cast<la_int64_t>(maxSongEntryBytes()))
    return "too large for a song (" + std::to_string(archive_entry_size(entry)) + " bytes, at most " +
           std::to_string(maxSongEntryBytes()) + "): skipped";
  return "";
}

enum class ReadResult { Song, TooLarge, Failed, Fatal };

// Reads the entry's data, at most the cap and the one byte that shows it goes on.
ReadResult readSong(archive* a, std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::size_t cap = maxSongEntryBytes();
  bytes.resize(cap);
  std::size_t got = 0;
  while (got < cap) {
    const la_ssize_t n = archive_read_data(a, bytes.data() + got, cap - got);
    if (n == 0) break;
    if (n < 0) {
      error = errorText(a, "its data could not be read");
      return n == ARCHIVE_FATAL ? ReadResult::Fatal : ReadResult::Failed;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got == cap) {
    std::uint8_t more = 0;
    const la_ssize_t n = archive_read_data(a, &more, 1);
    if (n > 0) return ReadResult::TooLarge;
    if (n < 0) {
      error = errorText(a, "its data could not be read");
      return n == ARCHIVE_FATAL ? ReadResult::Fatal : ReadResult::Failed;
    }
  }
  bytes.resize(got);
  return ReadResult::Song;
}

ArchiveContents readAll(archive* a) {
  ArchiveContents out;
  int failedHeaders = 0;
  for (std::size_t entries = 0;; ++entries) {
    if (entries == kMaxEntries) {
      out.problems.push_back(
          {"", "more than " + std::to_string(kMaxEntries) + " entries: the rest are left out"});
      break;
    }
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r == ARCHIVE_FATAL) {
      out.problems.push_back({"", "the archive cannot be read on: " + errorText(a, "damaged")});
      break;
    }
    if (r < ARCHIVE_WARN) {
      const std::string name = entry ? entryName(entry) : "";
      out.problems.push_back({name, "its header is damaged: " + errorText(a, "skipped")});
      if (++failedHeaders == kMaxFailedHeaders) {
        out.problems.push_back({"", "too many damaged entries: the rest are left out"});
        break;
      }
      continue;
    }
    failedHeaders = 0;
    const std::string name = entryName(entry);
    const std::string why = refusal(entry, name);
    if (!why.empty()) {
      out.problems.push_back({name, why});
      continue;
    }
    // Folders, and the text and pictures that sets carry beside their songs, pass without a word.
    if (!isSongName(name)) continue;
    if (out.songs.size() == kMaxArchiveSongs) {
      out.problems.push_back({name, "more than " + std::to_string(kMaxArchiveSongs) +
                                        " songs in one archive: this and the rest are left out"});
      break;
    }
    ArchiveSong song{name, {}};
    std::string error;
    bool fatal = false;
    switch (readSong(a, song.bytes, error)) {
      case ReadResult::Song:
        if (song.bytes.empty())
          out.problems.push_back({name, "empty: skipped"});
        else
          out.songs.push_back(std::move(song));
        break;
      case ReadResult::TooLarge:
        out.problems.push_back({name, "too large for a song (more than " +
                                          std::to_string(maxSongEntryBytes()) + " bytes): skipped"});
        break;
      case ReadResult::Failed:
        out.problems.push_back({name, "could not be read: " + error});
        break;
      case ReadResult::Fatal:
        out.problems.push_back({name, "could not be read: " + error});
        out.problems.push_back({"", "the archive cannot be read on"});
        fatal = true;
        break;
    }
    if (fatal) break;
  }
  if (out.songs.empty()) out.problems.insert(out.problems.begin(), {"", "no SPC files in the archive"});
  return out;
}

}  // namespace

bool archivesSupported() {
  return libraryOpens();
}

ArchiveContents readArchive(std::span<const std::uint8_t> data) {
  if (!libraryOpens()) return {{}, {{"", libraryMissing()}}};
  const Utf8NamesForThisThread names;
  ArchiveHandle a = newReader();
  if (!a) return {{}, {{"", "out of memory"}}};
  if (archive_read_open_memory(a.get(), data.data(), data.size()) != ARCHIVE_OK)
    return {{}, {{"", "not an archive that can be read: " + errorText(a.get(), "unknown format")}}};
  return readAll(a.get());
}

ArchiveContents readArchive(const std::filesystem::path& path) {
  if (!libraryOpens()) return {{}, {{"", libraryMissing()}}};
  const Utf8NamesForThisThread names;
  ArchiveHandle a = newReader();
  if (!a) return {{}, {{"", "out of memory"}}};
#ifdef _WIN32
  const int opened = archive_read_open_filename_w(a.get(), path.c_str(), 64 * 1024);
#else
  const int opened = archive_read_open_filename(a.get(), path.c_str(), 64 * 1024);
#endif
  if (opened != ARCHIVE_OK)
    return {{}, {{"", "not an archive that can be read: " + errorText(a.get(), "unknown format")}}};
  return readAll(a.get());
}

#endif

}  // namespace kantelo::player
