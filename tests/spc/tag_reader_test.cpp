// The tag reader on hand-built layouts: the extended chunk walk, its fallbacks and the text decoding.
#include "spc/tag_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "spc_bytes.h"

namespace kantelo {
namespace {

using testing::appendChunk;
using testing::Bytes;
using testing::chunkSize;
using testing::spcWithFixedTags;
using testing::xid6Item;

// Fixed fields every extended case can fall back to.
Bytes fixedBase() {
  // The three texts differ, so an answer shows which field it came from.
  return spcWithFixedTags("Fixed song", "Fixed game", "Fixed artist");
}

// A file whose chunk holds exactly these items.
Bytes withItems(std::initializer_list<Bytes> items) {
  // The size field is the true sum of the items; cases that need a wrong size call appendChunk
  // themselves.
  Bytes bytes = fixedBase();
  appendChunk(bytes, chunkSize(items), items);
  return bytes;
}

struct TagCase {
  const char* name;
  // Called once for each row, when the test writes that row's file.
  std::function<Bytes()> file;
  // Tags 1, 2 and 3 have a fixed field to fall back to; for others, such as 7, the result without
  // a chunk is empty.
  std::int16_t tagID;
  std::string expected;
};

// Longer than the 32 characters a fixed field holds. It must stay above kCases, whose initializer
// copies it: objects in one file are initialized in order.
const std::string k40(40, 'a');

const TagCase kCases[] = {
    {"no chunk: song from the fixed field", fixedBase, 1, "Fixed song"},
    {"no chunk: game from the fixed field", fixedBase, 2, "Fixed game"},
    {"no chunk: artist from the fixed field", fixedBase, 3, "Fixed artist"},
    {"no chunk: other tags are empty", fixedBase, 7, ""},
    {"7-byte song item, next item at 12",
     [] {
       // 4 + 7 = 11 bytes, padded to 12, where the game item's header starts.
       return withItems(
           {xid6Item(1, 1, 7, std::string("Abcdef\0", 7)), xid6Item(2, 1, 5, std::string("Game\0", 5))});
     },
     2, "Game"},
    {"7-byte song item itself",
     [] {
       return withItems(
           {xid6Item(1, 1, 7, std::string("Abcdef\0", 7)), xid6Item(2, 1, 5, std::string("Game\0", 5))});
     },
     1, "Abcdef"},
    {"capital XID6 is not recognised",
     [] {
       Bytes b = fixedBase();
       // Everything but the identifier is well formed: 4 + 5 bytes padded to the 12 given as size.
       appendChunk(b, 12, {xid6Item(2, 1, 5, std::string("Game\0", 5))}, "XID6");
       return b;
     },
     2, "Fixed game"},
    {"empty extended game item falls back",
     [] { return withItems({xid6Item(2, 1, 1, std::string("\0", 1))}); }, 2, "Fixed game"},
    {"40-character extended artist", [] { return withItems({xid6Item(3, 1, 41, k40 + '\0')}); }, 3, k40},
    {"type 0 item is a bare header",
     [] {
       // The length field holds a value here, not a byte count. Skipping 0x07CB bytes would jump
       // over the game item.
       return withItems({xid6Item(0x14, 0, 0x07CB), xid6Item(2, 1, 3, "Abc")});
     },
     2, "Abc"},
    {"matching type 0 item reads its length bytes on",
     [] {
       // The item has no data, so the three bytes read are the start of the next item's header: id
       // 2, type 1, low length byte 5.
       return withItems({xid6Item(1, 0, 3), xid6Item(2, 1, 5, std::string("Game\0", 5))});
     },
     1, "\x02\x01\x05"},
    {"text ends at its length without a zero byte", [] { return withItems({xid6Item(1, 1, 3, "Abcdef")}); },
     1, "Abc"},
    {"other tag numbers come from the chunk", [] { return withItems({xid6Item(7, 1, 4, "Pub")}); }, 7, "Pub"},
    {"chunk size 0 falls back",
     [] {
       Bytes b = fixedBase();
       appendChunk(b, 0, {xid6Item(2, 1, 4, "Abc")});
       return b;
     },
     2, "Fixed game"},
    {"negative chunk size falls back",
     [] {
       Bytes b = fixedBase();
       // The size is stored as F8 FF FF FF and must be read as signed.
       appendChunk(b, -8, {xid6Item(2, 1, 4, "Abc")});
       return b;
     },
     2, "Fixed game"},
    {"chunk size beyond the file: items inside still count",
     [] {
       Bytes b = fixedBase();
       // The largest signed 32-bit size: adding any positive offset to it in 32 bits would
       // overflow.
       appendChunk(b, 0x7FFFFFFF, {xid6Item(1, 1, 4, "Abc"), xid6Item(2, 1, 4, "Def")});
       return b;
     },
     2, "Def"},
    {"item beyond the chunk size is not seen",
     [] {
       Bytes b = fixedBase();
       // Each item takes 8 bytes, so the size covers the first one only.
       appendChunk(b, 8, {xid6Item(1, 1, 4, "Abc"), xid6Item(2, 1, 4, "Def")});
       return b;
     },
     2, "Fixed game"},
    {"item header cut by the chunk end is not seen",
     [] {
       Bytes b = fixedBase();
       // 11 - 8 leaves three bytes of the second item's four-byte header.
       appendChunk(b, 11, {xid6Item(1, 1, 4, "Abc"), xid6Item(2, 1, 4, "Def")});
       return b;
     },
     2, "Fixed game"},
    {"text ends at the chunk end",
     [] {
       Bytes b = fixedBase();
       // 9 - 4 = 5 characters lie inside the chunk, though the item claims ten and the file holds
       // them.
       appendChunk(b, 9, {xid6Item(1, 1, 10, "ABCDEFGHIJ")});
       return b;
     },
     1, "ABCDE"},
    {"item length past the end of the file",
     [] {
       Bytes b = fixedBase();
       // The zero filler after "Cut" ends the text long before the claimed 65535 bytes.
       appendChunk(b, 0x1000, {xid6Item(3, 1, 0xFFFF, "Cut")});
       return b;
     },
     3, "Cut"},
    {"skip length past the end of the file",
     [] {
       Bytes b = fixedBase();
       // The asked-for game tag is not in the chunk, and stepping over the song item leads 65539
       // bytes on, far past the file's end.
       appendChunk(b, 0x7FFFFFFF, {xid6Item(1, 1, 0xFFFF, "Abc")});
       return b;
     },
     2, "Fixed game"},
    {"file ends inside the chunk header",
     [] {
       Bytes b = fixedBase();
       // The identifier is complete, but only one of the four size bytes is there.
       b.insert(b.end(), {'x', 'i', 'd', '6', 0x40});
       return b;
     },
     1, "Fixed song"},
    {"fixed field without a zero byte gives 32 characters",
     [] { return spcWithFixedTags(std::string(32, 'S'), "G", ""); }, 1, std::string(32, 'S')},
    {"fixed field starting with a zero byte is empty",
     [] {
       Bytes b = spcWithFixedTags("", "", "");
       // The first byte, at 0x2E, stays zero, so the text ends before this one.
       b[0x2F] = 'x';
       return b;
     },
     1, ""},
    {"spaces after a fixed title stay", [] { return spcWithFixedTags("", "Star Ocean  ", ""); }, 2,
     "Star Ocean  "},
    {"the byte at 0xB0 is never part of the artist",
     [] {
       Bytes b = spcWithFixedTags("", "", "Artist");
       // This byte lies just before the artist field at 0xB1, where the text is expected to start.
       b[0xB0] = 'X';
       return b;
     },
     3, "Artist"},
    {"artist empty when 0xB1 is zero even if 0xB0 is not",
     [] {
       Bytes b = spcWithFixedTags("", "", "");
       b[0xB0] = 'S';
       return b;
     },
     3, ""},
    {"bytes 128-255 are Windows-1252",
     [] { return spcWithFixedTags("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFF", "", ""); }, 1,
     "\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00E9\u00FF"},
    {"extended text is Windows-1252 too", [] { return withItems({xid6Item(3, 1, 4, "\x93\x94\x99")}); }, 3,
     "\u201C\u201D\u2122"},
};

TEST(TagReader, Layouts) {
  testing::TempDir dir;
  for (const TagCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each row overwrites the same file; the SpcFile below is a temporary, destroyed before the
    // next row writes.
    const auto path = dir.write("tag.spc", c.file());
    EXPECT_EQ(GetTag(SpcFile(path), c.tagID), c.expected);
  }
}

}  // namespace
}  // namespace kantelo
