// The tag writer on a table of files (text and binary ID666, with and without an extended chunk):
// what it writes reads back the same through our reader and through an independent reading of the
// layouts, and every byte it was not asked to change is where it was.
#include "spc/tag_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "base/error.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "spc/tag_reader.h"
#include "spc_bytes.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

using testing::Bytes;

// An independent reading of the layouts, as a plain tag tool would: the fixed fields where each
// form puts them, the chunk's items by id, the chunk preferred.
struct Reading {
  std::string title, game, artist;
  // Binary fields hold a number in any case, so these are set for that form. Text fields may be
  // blank, and then the value stays unset, which is not the same as zero.
  std::optional<std::uint32_t> seconds, fadeMs;
  std::map<int, Bytes> items;  // id: data (or the 2-byte length field of an inline item)
};

// Stops at the first zero, after length bytes or at the end of b, whichever comes first, so a
// field filled to its last byte needs no terminator.
std::string zeroEnded(const Bytes& b, std::size_t at, std::size_t length) {
  std::string s;
  for (std::size_t i = at; i < at + length && i < b.size() && b[i] != 0; ++i) s += static_cast<char>(b[i]);
  return s;
}

// The caller names the form, since nothing here detects it. Fixed fields are read first and the
// chunk's texts then replace them. Item data is kept raw, so texts come out in the file's own
// encoding and not as UTF-8.
Reading readIndependently(const Bytes& b, bool binary) {
  Reading r;
  r.title = zeroEnded(b, 0x2E, 32);
  r.game = zeroEnded(b, 0x4E, 32);
  r.artist = zeroEnded(b, binary ? 0xB0 : 0xB1, 32);
  if (binary) {
    r.seconds = b[0xA9] | b[0xAA] << 8 | b[0xAB] << 16;
    // The top byte is widened before the shift: as a plain int, a byte of 0x80 or more would land
    // in the sign bit.
    r.fadeMs = b[0xAC] | b[0xAD] << 8 | b[0xAE] << 16 | static_cast<std::uint32_t>(b[0xAF]) << 24;
  } else {
    // The widths matter as much as the zeros: "120" fills all three bytes and the fade's digits
    // follow at once. Text that does not start with a number would make stoul throw.
    const std::string s = zeroEnded(b, 0xA9, 3), f = zeroEnded(b, 0xAC, 5);
    if (!s.empty()) r.seconds = static_cast<std::uint32_t>(std::stoul(s));
    if (!f.empty()) r.fadeMs = static_cast<std::uint32_t>(std::stoul(f));
  }
  if (b.size() >= 0x10208 && std::string(b.begin() + 0x10200, b.begin() + 0x10204) == "xid6") {
    const std::size_t size = b[0x10204] | b[0x10205] << 8 | b[0x10206] << 16;
    // An item header must fit both inside the size the chunk claims and inside the bytes really
    // there.
    for (std::size_t i = 0x10208; i + 4 <= 0x10208 + size && i + 4 <= b.size();) {
      const std::size_t length = b[i + 2] | b[i + 3] << 8;
      // Type 0 has no data after the header: its value sits in the length field, so the item is 4
      // bytes long.
      if (b[i + 1] == 0) {
        r.items.emplace(b[i], Bytes{b[i + 2], b[i + 3]});
        i += 4;
        continue;
      }
      // emplace keeps the first item of an id and ignores later ones.
      r.items.emplace(b[i], Bytes(b.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                  b.begin() + static_cast<std::ptrdiff_t>(i + 4 + length)));
      // Data is padded to a multiple of 4: a length of 10 takes 12 bytes, so the next header is 16
      // bytes on.
      i += 4 + (length + 3) / 4 * 4;
    }
  }
  // A chunk text replaces the fixed one, which is cut at 32 bytes.
  const auto text = [&](int id, std::string& field) {
    if (r.items.contains(id)) field = zeroEnded(r.items[id], 0, r.items[id].size());
  };
  text(1, r.title);
  text(2, r.game);
  text(3, r.artist);
  return r;
}

// Needs an item with four data bytes; an inline item keeps just two. A missing id makes at()
// throw, which fails the test.
std::uint32_t itemWord(const Reading& r, int id) {
  const Bytes& d = r.items.at(id);
  return d[0] | d[1] << 8 | d[2] << 16 | static_cast<std::uint32_t>(d[3]) << 24;
}

Bytes textTagged() {
  Bytes b = testing::spcWithFixedTags("Old song", "Old game", "Old artist");
  b[0x23] = 26;
  for (std::size_t i = 0; i < 3; ++i) b[0xA9 + i] = "120"[i];
  for (std::size_t i = 0; i < 4; ++i) b[0xAC + i] = "8000"[i];
  return b;
}

Bytes binaryTagged() {
  // The artist is left empty here because the helper writes it at 0xB1, while the binary form
  // starts it at 0xB0.
  Bytes b = testing::spcWithFixedTags("Old song", "Old game", "");
  b[0x23] = 26;
  const Bytes date = {0x0C, 0x05, 0xCA, 0x07};  // 12 May 1994
  std::copy(date.begin(), date.end(), b.begin() + 0x9E);
  b[0xA9] = 200;  // 200 s
  b[0xAC] = 0x10;
  b[0xAD] = 0x27;  // 10000 ms
  std::copy_n("Old artist", 10, b.begin() + 0xB0);
  return b;
}

Bytes withChunk(Bytes b) {
  testing::appendChunk(
      b, 0,
      {testing::xid6Item(0x01, 1, 10, std::string_view("Long song\0", 10)),
       testing::xid6Item(0x13, 1, 5, std::string_view("Pub.\0", 5)), testing::xid6Item(0x35, 0, 3)});
  // Measured before the next tag is appended, so that tag lies outside the chunk. The items take
  // 16 + 12 + 4 = 32 bytes, which fits the one size byte set below.
  const auto size = static_cast<std::uint32_t>(b.size() - 0x10208);
  b[0x10204] = static_cast<std::uint8_t>(size);
  b.insert(b.end(), {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'});  // another tag after the chunk
  return b;
}

Bytes corpusFile(const char* name) {
  const SpcFile f(testing::corpusDir() / name);
  Bytes b(static_cast<std::size_t>(f.size()));
  f.readAt(0, b);
  return b;
}

struct FileCase {
  const char* name;
  // A function and not ready bytes, so a corpus file is opened only when its case runs, after the
  // check that the corpus exists.
  std::function<Bytes()> bytes;
  bool needsCorpus = false;
};

const FileCase kFiles[] = {
    {"text", textTagged},
    {"binary", binaryTagged},
    {"text with a chunk", [] { return withChunk(textTagged()); }},
    {"binary with a chunk", [] { return withChunk(binaryTagged()); }},
    {"untagged", [] { return Bytes(testing::kSpcSize, 0); }},
    {"corpus text", [] { return corpusFile("pyid666__snesgss_text_tag.spc"); }, true},
    {"corpus binary", [] { return corpusFile("pyid666__snesgss_binary_tag.spc"); }, true},
    {"corpus chunk", [] { return corpusFile("pyid666__snesgss_xid6_tag1.spc"); }, true},
    {"corpus chunk and APE tag", [] { return corpusFile("libsfx__wagyan_paradise_xid6.spc"); }, true},
};

// The ranges an edit may change: the fixed fields it names, the mark and the chunk onwards.
bool mayChange(std::size_t offset) {
  const auto in = [&](std::size_t from, std::size_t length) {
    return offset >= from && offset < from + length;
  };
  // The 8 bytes from 0xA9 hold seconds and fade in either form, and the 33 from 0xB0 cover a
  // 32-byte artist starting at 0xB0 or 0xB1. The date at 0x9E is outside, so it must survive.
  return in(0x23, 1) || in(0x2E, 64) || in(0xA9, 8) || in(0xB0, 33) || offset >= 0x10200;
}

TEST(TagWriter, EditsReadBackTheSameEverywhereAndLeaveTheRest) {
  const std::string title = "Écran d’été";  // Windows-1252 has all of these
  const std::string game(40, 'g');          // longer than the fixed field
  const std::string artist = "Someone";
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.name);
    if (c.needsCorpus && !std::filesystem::exists(testing::corpusDir())) {
      if (testing::inCi()) FAIL() << "corpus missing";
      continue;
    }
    const Bytes before = c.bytes();
    // A file without a tag has no form to keep; binary is then false, so the new fields are
    // expected as text.
    const bool untagged = before[0x23] == 27 || before[0x23] == 0;
    const bool binary = !untagged && DetectId666Form(before) == Id666Form::Binary;
    TagEdits edits;
    edits.title = title;
    edits.game = game;
    edits.artist = artist;
    edits.seconds = 223;
    edits.fadeMs = 10000;
    // At 64000 ticks a second this is 26.441 + 2 * 98.025 = 222.491 s, which the whole seconds
    // above round up to 223. The difference shows which of the two a reader used.
    edits.timing = Xid6Timing{.intro = 1692224, .loop = 6273600, .fade = 640000, .end = 0, .loopCount = 2};
    const Bytes after = applyTagEdits(before, edits);

    if (!untagged) {
      EXPECT_EQ(DetectId666Form(after), DetectId666Form(before));
    }
    const SpcFile ours(after);
    // The literal is split after \xC9 because the c of "cran" is a hex digit and would be taken
    // into the escape.
    const std::string latin =
        "\xC9"
        "cran d\x92"
        "\xE9"
        "t\xE9";  // the title in Windows-1252
    EXPECT_EQ(GetTag(ours, 1), title);
    EXPECT_EQ(GetTag(ours, 2), game);
    EXPECT_EQ(GetTag(ours, 3), artist);
    const SongLength length = ReadSongLength(after);
    EXPECT_EQ(length.lengthSource, LengthSource::Xid6);
    EXPECT_NEAR(length.lengthSeconds, (1692224 + 2 * 6273600) / 64000.0, 1e-9);
    EXPECT_DOUBLE_EQ(length.fadeSeconds, 10.0);

    const Reading r = readIndependently(after, binary);
    EXPECT_EQ(r.title, latin);
    // All 40 letters can come only from the chunk's item, as the fixed field holds 32.
    EXPECT_EQ(r.game, game);
    EXPECT_EQ(r.artist, artist);
    EXPECT_EQ(r.seconds, 223u);
    EXPECT_EQ(r.fadeMs, 10000u);
    EXPECT_EQ(itemWord(r, 0x30), 1692224u);
    EXPECT_EQ(itemWord(r, 0x31), 6273600u);
    EXPECT_EQ(itemWord(r, 0x33), 640000u);
    // The count is an inline item, so these are its two length bytes, low byte first.
    EXPECT_EQ(r.items.at(0x35), (Bytes{2, 0}));

    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
      if (!mayChange(i)) {
        ASSERT_EQ(after[i], before[i]) << "offset " << i;
      }
    // The chunk's other items and whatever followed the chunk are all still there.
    const Reading old = readIndependently(before, binary);
    for (const auto& [id, data] : old.items)
      if (id != 0x01 && id != 0x02 && id != 0x03 && (id < 0x30 || id > 0x35)) {
        EXPECT_EQ(r.items.at(id), data) << "item " << id;
      }
    if (before.size() > 0x10208) {
      // The clamp below covers a size field that claims more than the file holds.
      const std::size_t oldEnd = 0x10208 + (before[0x10204] | before[0x10205] << 8);
      const std::size_t newEnd = 0x10208 + (after[0x10204] | after[0x10205] << 8);
      // Each side starts at its own chunk's end, as the edit may resize the chunk. With both ends
      // given, equal also demands the same length, so no byte may be added or lost.
      EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(std::min(oldEnd, before.size())),
                             before.end(), after.begin() + static_cast<std::ptrdiff_t>(newEnd), after.end()));
    }
  }
}

TEST(TagWriter, APlainLengthEditTimesTheChunkToo) {
  Bytes b = withChunk(textTagged());
  TagEdits timing;
  // This makes the chunk say 1 + 3 * 10 = 31 s. The chunk wins over the fixed fields, so if the
  // plain edit changed those alone, 31 would still be read instead of 95.
  timing.timing = Xid6Timing{.intro = 64000, .loop = 640000, .fade = 0, .end = 0, .loopCount = 3};
  b = applyTagEdits(b, timing);
  TagEdits plain;
  plain.seconds = 95;
  plain.fadeMs = 2500;
  const Bytes after = applyTagEdits(b, plain);
  const SongLength l = ReadSongLength(after);
  EXPECT_DOUBLE_EQ(l.lengthSeconds, 95.0);
  EXPECT_DOUBLE_EQ(l.fadeSeconds, 2.5);
  EXPECT_EQ(readIndependently(after, false).seconds, 95u);
}

// Readers take the first text item of an id but the last length item: an edit leaves one of each.
TEST(TagWriter, ItemsGivenTwiceAreWrittenOnce) {
  // The two lengths are 64000 and 256000 ticks, 1 s and 4 s. The independent reading takes the
  // first item and ReadSongLength the last, so both giving 2 s shows that no old one is left.
  Bytes b = textTagged();
  testing::appendChunk(b, 32,
                       {testing::xid6Item(0x30, 4, 4, std::string_view("\x00\xFA\x00\x00", 4)),
                        testing::xid6Item(0x01, 1, 4, std::string_view("One\0", 4)),
                        testing::xid6Item(0x30, 4, 4, std::string_view("\x00\xE8\x03\x00", 4)),
                        testing::xid6Item(0x01, 1, 4, std::string_view("Two\0", 4))});
  TagEdits edits;
  edits.title = "Three";
  edits.timing = Xid6Timing{.intro = 128000, .loop = 0, .fade = 0, .end = 0, .loopCount = 1};
  const Bytes after = applyTagEdits(b, edits);
  EXPECT_EQ(GetTag(SpcFile(after), 1), "Three");
  EXPECT_DOUBLE_EQ(ReadSongLength(after).lengthSeconds, 2.0);
  const Reading r = readIndependently(after, false);
  EXPECT_EQ(r.title, "Three");
  EXPECT_EQ(itemWord(r, 0x30), 128000u);
}

// Each case asks for one change that has no valid form in its file: for instance, 1000 needs four
// digits where the text field has three, and a lone \xC3 opens a UTF-8 sequence that never ends.
TEST(TagWriter, EditsThatCannotBeMadeAreRefused) {
  const struct {
    const char* why;
    Bytes file;
    std::function<void(TagEdits&)> edit;
  } cases[] = {
      {"a character beyond the code page", textTagged(), [](TagEdits& e) { e.title = "日本"; }},
      {"not UTF-8", textTagged(), [](TagEdits& e) { e.title = std::string("\xC3", 1); }},
      {"four digits in the text form", textTagged(), [](TagEdits& e) { e.seconds = 1000; }},
      {"a binary length that reads as text (no date or artist to tell)",
       [] {
         Bytes b = binaryTagged();
         std::fill_n(b.begin() + 0x9E, 4, 0);
         std::fill_n(b.begin() + 0xB0, 32, 0);
         return b;
       }(),
       [](TagEdits& e) {
         // '5' is 53, so the stored byte is also the text "5". With date, artist and fade all
         // zero, nothing marks the form as binary.
         e.seconds = '5';
         e.fadeMs = 0;
       }},
      {"a chunk on a header alone",
       [] {
         Bytes b = textTagged();
         // This ends where the RAM would begin, far short of 0x10200, where a chunk belongs.
         b.resize(0x100);
         return b;
       }(),
       [](TagEdits& e) { e.timing = Xid6Timing{}; }},
      {"a chunk where something else follows the snapshot",
       [] {
         Bytes b = textTagged();
         // These bytes sit exactly where the chunk would have to start.
         b.insert(b.end(), {'A', 'P', 'E'});
         return b;
       }(),
       [](TagEdits& e) { e.timing = Xid6Timing{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TagEdits edits;
    c.edit(edits);
    try {
      applyTagEdits(c.file, edits);
      // Does not leave the test as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const KanteloError& e) {
      EXPECT_EQ(e.number(), kErrInvalidArgument);
    }
  }
}

}  // namespace
}  // namespace kantelo
