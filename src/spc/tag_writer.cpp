#include "spc/tag_writer.h"

#include <algorithm>
#include <array>

#include "base/error.h"
#include "spc/song_length.h"
#include "spc/spc_layout.h"
#include "spc/windows1252.h"

namespace kantelo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The ID666 fields (see song_length.cpp for how the two forms are told apart).
constexpr std::size_t kSeconds = 0xA9;
constexpr std::size_t kFade = 0xAC;
constexpr std::size_t kTextSecondsDigits = 3;
constexpr std::size_t kTextFadeDigits = 5;
constexpr std::size_t kBinaryArtist = 0xB0;  // the binary form starts the artist one byte early
constexpr std::size_t kTagEnd = 0x100;       // the header's tag ends where the RAM begins

// The extended items written here.
constexpr std::uint8_t kTitleItem = 0x01, kGameItem = 0x02, kArtistItem = 0x03;
constexpr std::uint8_t kIntroItem = 0x30, kLoopItem = 0x31, kEndItem = 0x32, kFadeItem = 0x33,
                       kLoopCountItem = 0x35;
constexpr std::uint8_t kInlineType = 0, kTextType = 1, kNumberType = 4;
constexpr std::size_t kMaxItemText = 255;  // and its terminating zero

[[noreturn]] void refuse(const std::string& why) {
  throw KanteloError(kErrInvalidArgument, why);
}

// One item as it stands in the chunk, header, data and filler.
struct Item {
  std::uint8_t id;
  Bytes bytes;
};

Item inlineItem(std::uint8_t id, std::uint16_t value) {
  return {id,
          {id, kInlineType, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)}};
}
Item dataItem(std::uint8_t id, std::uint8_t type, const Bytes& data) {
  // Sized first and filled in place: GCC 12 warns (-Warray-bounds, wrongly) on a range insert after
  // a vector made from a list.
  Item item{id, Bytes(4 + data.size())};
  item.bytes[0] = id;
  item.bytes[1] = type;
  item.bytes[2] = static_cast<std::uint8_t>(data.size() & 0xFF);
  item.bytes[3] = static_cast<std::uint8_t>(data.size() >> 8);
  std::copy(data.begin(), data.end(), item.bytes.begin() + 4);
  while (item.bytes.size() % 4 != 0) item.bytes.push_back(0);
  return item;
}
Item numberItem(std::uint8_t id, std::uint32_t value) {
  return dataItem(id, kNumberType,
                  {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}
Item textItem(std::uint8_t id, const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return dataItem(id, kTextType, data);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                    static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The extended chunk of a file: its items as the readers walk them, and what follows the chunk.
struct Chunk {
  bool foreign = false;  // something else lies after the snapshot
  std::vector<Item> items;
  Bytes after;  // bytes past the chunk's end, kept behind it

  static Chunk of(std::span<const std::uint8_t> file) {
    Chunk c;
    const std::size_t at = spc_layout::kExtendedTag, first = spc_layout::kExtendedTagItems;
    if (file.size() <= at) return c;
    static constexpr std::array<std::uint8_t, 4> kId = {'x', 'i', 'd', '6'};
    if (file.size() < first || !std::equal(kId.begin(), kId.end(), file.begin() + at)) {
      c.foreign = true;
      return c;
    }
    const auto declared = static_cast<std::int32_t>(le32(file, at + 4));
    const std::size_t size =
        std::min<std::size_t>(declared > 0 ? static_cast<std::size_t>(declared) : 0, file.size() - first);
    std::size_t i = 0;
    while (i + 4 <= size) {
      const std::uint8_t type = file[first + i + 1];
      const std::size_t length = file[first + i + 2] | file[first + i + 3] << 8;
      const std::size_t next = type == kInlineType ? i + 4 : i + 4 + (length + 3) / 4 * 4;
      if (next > size) break;
      c.items.push_back({file[first + i], Bytes(file.begin() + static_cast<std::ptrdiff_t>(first + i),
                                                file.begin() + static_cast<std::ptrdiff_t>(first + next))});
      i = next;
    }
    // A last item that overruns the chunk is dropped when the chunk is written again: items added
    // behind it would lie inside the data it claims, where no reader looks.
    c.after.assign(file.begin() + static_cast<std::ptrdiff_t>(first + size), file.end());
    return c;
  }

  bool has(std::uint8_t id) const {
    return std::any_of(items.begin(), items.end(), [&](const Item& it) { return it.id == id; });
  }
  // Replaces the item of that id in its place, or adds it at the end. Further items of the same id
  // go: readers differ in which of several they take (the first text, the last length).
  void put(Item item) {
    const auto first =
        std::find_if(items.begin(), items.end(), [&](const Item& it) { return it.id == item.id; });
    if (first == items.end()) {
      items.push_back(std::move(item));
      return;
    }
    *first = std::move(item);
    items.erase(std::remove_if(first + 1, items.end(), [&](const Item& it) { return it.id == first->id; }),
                items.end());
  }

  void writeInto(Bytes& file) const {
    if (foreign) refuse("The file holds something other than an extended tag after its snapshot");
    file.resize(spc_layout::kExtendedTag);
    file.insert(file.end(), {'x', 'i', 'd', '6', 0, 0, 0, 0});
    for (const Item& it : items) file.insert(file.end(), it.bytes.begin(), it.bytes.end());
    const auto size = static_cast<std::uint32_t>(file.size() - spc_layout::kExtendedTagItems);
    for (int k = 0; k < 4; ++k)
      file[spc_layout::kExtendedTag + 4 + static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(size >> (8 * k));
    file.insert(file.end(), after.begin(), after.end());
  }
};

void putText(Bytes& file, std::size_t at, const std::string& text) {
  for (std::size_t k = 0; k < spc_layout::kTagTextLength; ++k)
    file[at + k] = k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0;
}

// Digits, then zeros to the field's end, as the text form holds a number.
void putDigits(Bytes& file, std::size_t at, std::size_t width, std::uint32_t value) {
  const std::string digits = std::to_string(value);
  if (digits.size() > width)
    refuse("The text tag's field holds at most " + std::to_string(width) + " digits");
  for (std::size_t k = 0; k < width; ++k)
    file[at + k] = k < digits.size() ? static_cast<std::uint8_t>(digits[k]) : 0;
}

void putLittle(Bytes& file, std::size_t at, std::size_t width, std::uint32_t value) {
  if (width < 4 && value >> (8 * width) != 0) refuse("The binary tag's field cannot hold the value");
  for (std::size_t k = 0; k < width; ++k) file[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::string codePageText(const std::string& utf8) {
  auto text = toWindows1252(utf8);
  if (!text) refuse("The text holds a character that tags cannot hold: " + utf8);
  if (text->size() > kMaxItemText) text->resize(kMaxItemText);
  return *text;
}

}  // namespace

std::vector<std::uint8_t> applyTagEdits(std::span<const std::uint8_t> file, const TagEdits& edits) {
  if (file.size() < kTagEnd) refuse("The file is too short to hold a tag");
  Bytes out(file.begin(), file.end());
  const bool anyFixed = edits.title || edits.game || edits.artist || edits.seconds || edits.fadeMs;
  const bool untagged = out[spc_layout::kMarks + 2] == spc_layout::kNoTagMark;
  // A file without an ID666 tag gets one in the text form.
  const Id666Form form = untagged ? Id666Form::Text : DetectId666Form(file);
  if (anyFixed && untagged) out[spc_layout::kMarks + 2] = spc_layout::kMark;

  const bool wantChunk = edits.timing.has_value();
  Chunk chunk = Chunk::of(file);
  bool chunkChanged = false;
  if (wantChunk && file.size() < spc_layout::kExtendedTag)
    refuse("The file is too short to hold an extended tag");

  const auto text = [&](const std::optional<std::string>& value, std::size_t fixedAt, std::uint8_t item,
                        bool fixedReadsBack) {
    if (!value) return;
    const std::string bytes = codePageText(*value);
    putText(out, fixedAt, bytes);
    const bool fits = bytes.size() <= spc_layout::kTagTextLength && fixedReadsBack;
    if (chunk.has(item) || !fits) {
      if (file.size() < spc_layout::kExtendedTag)
        refuse("The text is too long for a file without an extended tag");
      chunk.put(textItem(item, bytes));
      chunkChanged = true;
    }
  };
  text(edits.title, spc_layout::kSongTitle, kTitleItem, true);
  text(edits.game, spc_layout::kGameTitle, kGameItem, true);
  // Readers take the artist from $B1; a binary tag's field starts at $B0, so the chunk carries it.
  text(edits.artist, form == Id666Form::Binary ? kBinaryArtist : spc_layout::kArtist, kArtistItem,
       form == Id666Form::Text);

  if (edits.seconds) {
    if (form == Id666Form::Text)
      putDigits(out, kSeconds, kTextSecondsDigits, *edits.seconds);
    else
      putLittle(out, kSeconds, 3, *edits.seconds);
  }
  if (edits.fadeMs) {
    if (form == Id666Form::Text)
      putDigits(out, kFade, kTextFadeDigits, *edits.fadeMs);
    else
      putLittle(out, kFade, 4, *edits.fadeMs);
  }
  // A plain length edit of a file whose chunk times the song: the chunk says it too.
  if (edits.seconds && !edits.timing &&
      (chunk.has(kIntroItem) || chunk.has(kLoopItem) || chunk.has(kEndItem))) {
    chunk.put(numberItem(kIntroItem, static_cast<std::uint32_t>(*edits.seconds * kXid6TicksPerSecond)));
    chunk.put(numberItem(kLoopItem, 0));
    chunk.put(numberItem(kEndItem, 0));
    if (edits.fadeMs) chunk.put(numberItem(kFadeItem, static_cast<std::uint32_t>(*edits.fadeMs * 64)));
    chunkChanged = true;
  }
  if (edits.timing) {
    const Xid6Timing& t = *edits.timing;
    chunk.put(numberItem(kIntroItem, t.intro));
    chunk.put(numberItem(kLoopItem, t.loop));
    chunk.put(numberItem(kEndItem, static_cast<std::uint32_t>(t.end)));
    chunk.put(numberItem(kFadeItem, t.fade));
    chunk.put(inlineItem(kLoopCountItem, t.loopCount));
    chunkChanged = true;
  }
  if (chunkChanged) chunk.writeInto(out);
  // The two forms are told apart by what their fields hold; a binary value that reads as text
  // would make every reader take the tag for the other form.
  if (!untagged && DetectId666Form(out) != form)
    refuse("These values would make the file's binary tag read as a text tag");
  return out;
}

}  // namespace kantelo
