// Song lengths from hand-built tags in every form the taggers write (and miswrite), and from the
// corpus against the tag kinds its manifest records.
#include "spc/song_length.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "base/error.h"
#include "spc_bytes.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

using testing::appendChunk;
using testing::Bytes;
using testing::chunkSize;
using testing::spcWithFixedTags;
using testing::xid6Item;

// One second in the units of the extended tag's timing items: a case that stores 60 * kTicks
// expects 60 seconds back.
constexpr std::uint32_t kTicks = 64000;

// Gives the start of every hand-built file here: zero-filled, with title and game set and the
// artist left empty, because the two tag forms put the artist at different offsets.
Bytes base() {
  Bytes b = spcWithFixedTags("Song", "Game", "");
  // The "no-tag mark" case overwrites this byte with 27 and then expects its valid text fields to
  // be ignored.
  b[0x23] = 26;
  return b;
}

// Writes no terminator and does not grow the file. A shorter text ends at the zeros base() left
// behind, and a text wider than its field would run into the next one.
void putText(Bytes& b, std::size_t offset, std::string_view text) {
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Low byte first, and bits beyond count bytes are dropped: 2004 (0x07D4) in two bytes becomes D4
// 07.
void putLe(Bytes& b, std::size_t offset, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A text tag as most taggers write it: date, seconds and fade in ASCII.
Bytes textTag(std::string_view seconds, std::string_view fadeMs, std::string_view date = "12/25/2004") {
  Bytes b = base();
  putText(b, 0x9E, date);
  // "180" fills all three bytes up to the fade at 0xAC, so no zero byte parts the two numbers and
  // a reader has to stop by field width.
  putText(b, 0xA9, seconds);
  // Five bytes are free before the artist at 0xB1; "10000" uses them all.
  putText(b, 0xAC, fadeMs);
  putText(b, 0xB1, "Composer");
  return b;
}

// A binary tag: a day, month and 16-bit year, 24-bit seconds, 32-bit fade, the artist at $B0.
Bytes binaryTag(std::uint32_t seconds, std::uint32_t fadeMs, bool binaryDate = true,
                std::string_view artist = "Shiru") {
  Bytes b = base();
  if (binaryDate) {
    b[0x9E] = 25;
    b[0x9F] = 12;
    putLe(b, 0xA0, 2004, 2);
  } else {
    // Text date with binary numbers: the case using it expects the binary form, so the date alone
    // must not decide.
    putText(b, 0x9E, "12/25/2004");
  }
  putLe(b, 0xA9, seconds, 3);
  // Ends at 0xAF, which is why the artist starts one byte earlier here than in textTag.
  putLe(b, 0xAC, fadeMs, 4);
  putText(b, 0xB0, artist);
  return b;
}

// Makes an 8-byte item, header plus value, low byte first: 60 * kTicks = 3840000 = 0x3A9800 is
// stored as 00 98 3A 00.
Bytes intItem(std::uint8_t id, std::uint32_t value) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return xid6Item(id, 4, 4, data);
}

// The size field matches the items exactly. The chunk goes at the end of b, so b must still have
// its full size for the chunk to land right after the fixed part.
Bytes withChunk(Bytes b, std::initializer_list<Bytes> items) {
  appendChunk(b, chunkSize(items), items);
  return b;
}

// Holds a builder instead of the bytes, so the table does not keep a 64 KB file for each row.
struct LengthCase {
  const char* name;
  std::function<Bytes()> file;
  double length, fade;
  // Kept apart because length and fade can come from different tags in one file.
  LengthSource lengthSource, fadeSource;
};

using S = LengthSource;

// A source of None goes with 0 seconds, but 0 seconds need not mean None: a zero binary fade still
// names Id666Binary, while an empty text fade gives None.
const LengthCase kCases[] = {
    {"text tag", [] { return textTag("180", "10000"); }, 180, 10, S::Id666Text, S::Id666Text},
    {"text tag without a date", [] { return textTag("95", "2500", ""); }, 95, 2.5, S::Id666Text,
     S::Id666Text},
    {"text tag padded with spaces", [] { return textTag(" 90", "500  "); }, 90, 0.5, S::Id666Text,
     S::Id666Text},
    {"text seconds with no fade field", [] { return textTag("42", ""); }, 42, 0, S::Id666Text, S::None},
    {"binary tag", [] { return binaryTag(150, 8000); }, 150, 8, S::Id666Binary, S::Id666Binary},
    {"binary tag with a text-looking date", [] { return binaryTag(150, 8000, false); }, 150, 8,
     S::Id666Binary, S::Id666Binary},
    // 53 seconds is the byte '5': only the binary date tells it from the text "5".
    {"binary seconds that read as a digit", [] { return binaryTag(53, 0, true, ""); }, 53, 0, S::Id666Binary,
     S::Id666Binary},
    {"binary tag with no artist and no fade", [] { return binaryTag(200, 0, true, ""); }, 200, 0,
     S::Id666Binary, S::Id666Binary},
    {"no tag at all", base, 0, 0, S::None, S::None},
    {"the no-tag mark hides a text length",
     [] {
       Bytes b = textTag("180", "10000");
       b[0x23] = 27;
       return b;
     },
     0, 0, S::None, S::None},
    {"garbage in the text fields", [] { return textTag("1x0", "ab"); }, 0, 0, S::None, S::None},
    {"a binary length of days is garbage", [] { return binaryTag(0xFFFFFF, 1000); }, 0, 0, S::None, S::None},
    {"a fade alone times nothing", [] { return textTag("", "10000"); }, 0, 0, S::None, S::None},
    {"short file: text tag still read",
     [] {
       Bytes b = textTag("30", "1000");
       // Cuts the file right after the 32-byte artist field (0xB1 + 32 = 0xD1), so the RAM image
       // is gone but each tag field is whole.
       b.resize(0xD1);
       return b;
     },
     30, 1, S::Id666Text, S::Id666Text},
    {"extended tag: intro + loop * count + end, and its fade",
     [] {
       // 60 + 30 * 2 + 5 = 125 seconds. The loop count 2 sits in the length field of a type 0
       // item, which has no data.
       return withChunk(base(), {intItem(0x30, 60 * kTicks), intItem(0x31, 30 * kTicks), xid6Item(0x35, 0, 2),
                                 intItem(0x32, 5 * kTicks), intItem(0x33, 8 * kTicks)});
     },
     125, 8, S::Xid6, S::Xid6},
    {"extended loop without a count plays once",
     [] {
       return withChunk(base(), {intItem(0x30, 10 * kTicks), intItem(0x31, 20 * kTicks)});
     },
     30, 0, S::Xid6, S::None},
    {"a negative end trims the loop",
     [] {
       return withChunk(base(), {intItem(0x31, 40 * kTicks), xid6Item(0x35, 0, 1),
                                 intItem(0x32, static_cast<std::uint32_t>(-4 * static_cast<int>(kTicks)))});
     },
     36, 0, S::Xid6, S::None},
    {"extended tag wins over a conflicting text tag",
     [] {
       return withChunk(textTag("180", "10000"), {intItem(0x30, 100 * kTicks), intItem(0x33, kTicks / 2)});
     },
     100, 0.5, S::Xid6, S::Xid6},
    {"extended length with the text fade",
     [] { return withChunk(textTag("180", "10000"), {intItem(0x30, 100 * kTicks)}); }, 100, 10, S::Xid6,
     S::Id666Text},
    {"extended fade with the binary length",
     [] { return withChunk(binaryTag(150, 8000), {intItem(0x33, 3 * kTicks)}); }, 150, 3, S::Id666Binary,
     S::Xid6},
    {"timing items found after a text item",
     [] {
       // Header and text take 11 bytes and are padded to 12. A walk that did not round up would
       // look for the timing item one byte early.
       return withChunk(base(), {xid6Item(1, 1, 7, std::string("Abcdef\0", 7)), intItem(0x30, 12 * kTicks)});
     },
     12, 0, S::Xid6, S::None},
    {"a chunk cut off by the file's end gives what lies inside it",
     [] {
       Bytes b = base();
       appendChunk(b, 4096, {intItem(0x30, 7 * kTicks), intItem(0x33, kTicks)});
       // Drops exactly the four value bytes of the fade item. Its header remains, but the fade
       // must come out as None, while the length item before it is whole.
       b.resize(b.size() - 4);
       return b;
     },
     7, 0, S::Xid6, S::None},
    {"an integer item too short for its value is ignored",
     [] { return withChunk(textTag("20", "1000"), {xid6Item(0x30, 4, 2, "ab")}); }, 20, 1, S::Id666Text,
     S::Id666Text},
    {"capitals are no extended tag",
     [] {
       Bytes b = textTag("20", "1000");
       // The size 8 fits the one item, so only the identifier's case can make the reader fall back
       // to the text tag.
       appendChunk(b, 8, {intItem(0x30, 99 * kTicks)}, "XID6");
       return b;
     },
     20, 1, S::Id666Text, S::Id666Text},
};

TEST(SongLength, TableOfTags) {
  for (const LengthCase& c : kCases) {
    // Names the row in a failure message; the EXPECT checks let the remaining rows run.
    SCOPED_TRACE(c.name);
    const Bytes file = c.file();
    const SongLength l = ReadSongLength(file);
    EXPECT_DOUBLE_EQ(l.lengthSeconds, c.length);
    EXPECT_DOUBLE_EQ(l.fadeSeconds, c.fade);
    EXPECT_EQ(l.lengthSource, c.lengthSource);
    EXPECT_EQ(l.fadeSource, c.fadeSource);
  }
}

// The times as the playlist and the command line show them: the fade keeps its tenths.
TEST(SongLength, TimesText) {
  const struct {
    double length, fade;
    const char* text;
  } cases[] = {
      {21.0, 10.8, "0:21 + 10.8 s"},  {21.4, 0.0, "0:21"},          {59.6, 0.25, "1:00 + 0.25 s"},
      {3600.0, 10.0, "60:00 + 10 s"}, {0.0, 600.0, "0:00 + 600 s"}, {-5.0, 1234.4, "0:00 + 1234 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(timesText(c.length, c.fade), c.text) << c.length << " " << c.fade;
}

// The length field carries 7 * 256 + 0x62 = 0x0762, and the number is its high byte.
TEST(SongLength, TrackNumberFromTheExtendedTag) {
  // Track 7 with the letter 'b' in the low byte.
  EXPECT_EQ(ReadTrackNumber(withChunk(base(), {xid6Item(0x12, 0, 7 << 8 | 'b')})), 7);
  EXPECT_EQ(ReadTrackNumber(base()), 0);
}

TEST(SongLength, FileReadsNoMoreThanTheTagsUse) {
  const testing::TempDir dir;
  Bytes b = withChunk(textTag("180", "10000"), {intItem(0x30, 100 * kTicks)});
  // The size field covers just the one 8-byte item, so the 0xFF filler lies outside the chunk.
  b.resize(spcReadLimit() * 4, 0xFF);  // junk after the chunk must not matter
  const auto path = dir.write("long.spc", b);
  const SongLength l = ReadSongLength(path);
  EXPECT_EQ(l.lengthSource, S::Xid6);
  EXPECT_DOUBLE_EQ(l.lengthSeconds, 100);
  // A file that cannot be found must throw, not pass for one without a length.
  EXPECT_THROW(ReadSongLength(dir / "missing.spc"), KanteloError);
}

// The manifest's notes say which ID666 form each file's tag is in ("tag=text", "tag=binary"); a file
// whose lengths are set must be read in that form, and a file the manifest calls untagged has none.
TEST(SongLength, CorpusFormsMatchTheManifest) {
  KANTELO_REQUIRE_SHARED("corpus/MANIFEST.tsv");
  std::ifstream manifest(testing::corpusDir() / "MANIFEST.tsv");
  std::string line;
  // The first line is read and dropped; checking starts with the second.
  std::getline(manifest, line);
  int checked = 0;
  while (std::getline(manifest, line)) {
    std::vector<std::string> cols;
    std::stringstream row(line);
    // Empty columns between tabs are kept as empty strings, so the later indexes do not shift.
    for (std::string col; std::getline(row, col, '\t');) cols.push_back(col);
    // Stops the test before cols[20] could be read out of range.
    ASSERT_GT(cols.size(), 20u);
    const std::string& notes = cols[20];
    const auto at = notes.find("tag=");
    if (at == std::string::npos) continue;
    // With "x;tag=text;y", at is 2 and the separator is at 10, so 10 - 2 - 4 = 4 characters are
    // taken from 6: "text". With no separator the count is huge and substr runs to the end.
    const std::string kind = notes.substr(at + 4, notes.find_first_of(";, ", at) - at - 4);
    SCOPED_TRACE(cols[0] + " (" + kind + ")");
    std::ifstream in(testing::corpusDir() / cols[0], std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SongLength l = ReadSongLength(bytes);
    // Only the ID666 sources are ruled out; such a file may still get its length from an extended
    // tag.
    if (kind == "none") {
      EXPECT_FALSE(l.lengthSource == S::Id666Text || l.lengthSource == S::Id666Binary);
    }
    if (kind == "text" || kind == "binary") {
      // Asks for the form directly, whatever source the length came from.
      EXPECT_EQ(DetectId666Form(bytes), kind == "text" ? Id666Form::Text : Id666Form::Binary);
      ++checked;
    }
  }
  // Keeps the test from passing when the loop found next to nothing to compare.
  EXPECT_GT(checked, 10);
}

// One song tagged by the same tool once in each form: both forms must read alike. And one file of
// each source, read through the file entry point, in JSON as kantelo-cli info gives it.
TEST(SongLength, CorpusSongsInEachForm) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto dir = testing::corpusDir();
  const SongLength text = ReadSongLength(dir / "pyid666__snesgss_text_tag.spc");
  const SongLength binary = ReadSongLength(dir / "pyid666__snesgss_binary_tag.spc");
  EXPECT_EQ(text.lengthSource, S::Id666Text);
  EXPECT_EQ(binary.lengthSource, S::Id666Binary);
  EXPECT_DOUBLE_EQ(text.lengthSeconds, binary.lengthSeconds);
  EXPECT_DOUBLE_EQ(text.fadeSeconds, binary.fadeSeconds);
  // The two forms would also agree if both gave 0.
  EXPECT_GT(text.lengthSeconds, 0);

  const SongLength xid6 = ReadSongLength(dir / "chipplayer__dkc2_forest_interlude_xid6.spc");
  EXPECT_EQ(xid6.lengthSource, S::Xid6);
  EXPECT_DOUBLE_EQ(xid6.lengthSeconds, 263);
  EXPECT_DOUBLE_EQ(xid6.fadeSeconds, 5);
  // A dumper's "no tag" mark with tag text still there, and a rip whose tag is present but empty.
  EXPECT_FALSE(ReadSongLength(dir / "spctag__hdr_notag_flag_axelay.spc").known());
  EXPECT_FALSE(ReadSongLength(dir / "legacyspc__dkc2_roller_coaster.spc").known());
}

}  // namespace
}  // namespace kantelo
