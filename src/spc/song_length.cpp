#include "spc/song_length.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "spc/spc_file.h"
#include "spc/spc_layout.h"

namespace kantelo {

namespace {

// The ID666 fields around the lengths. Both forms put the seconds at $A9; the text form gives the
// date 11 characters and the fade 5 digits (up to $B0), the binary form packs the date into 4 bytes
// and the fade into a 32-bit count, and starts the artist at $B0.
constexpr std::size_t kDate = 0x9E;
constexpr std::size_t kDateTextLength = 11;
constexpr std::size_t kDateBinaryLength = 4;
constexpr std::size_t kSeconds = 0xA9;
constexpr std::size_t kSecondsLength = 3;
constexpr std::size_t kFade = 0xAC;
constexpr std::size_t kFadeTextLength = 5;

// Binary values beyond these are a text tag misread, or garbage: no tagger writes songs of hours.
constexpr std::uint32_t kMaxBinarySeconds = 9999;
constexpr std::uint32_t kMaxBinaryFadeMs = 600000;

// The extended chunk's soundtrack track number, the items that time a song (in 1/64000 s), and
// its loop count.
constexpr std::uint8_t kTrackItem = 0x12;
constexpr std::uint8_t kIntroItem = 0x30;
constexpr std::uint8_t kLoopItem = 0x31;
constexpr std::uint8_t kEndItem = 0x32;
constexpr std::uint8_t kFadeItem = 0x33;
constexpr std::uint8_t kLoopCountItem = 0x35;
constexpr double kTicksPerSecond = 64000.0;
// A tag that gives a loop but no count means the loop plays once.
constexpr std::uint32_t kDefaultLoopCount = 1;

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> file) : file_(file) {}
  std::uint8_t at(std::size_t offset) const { return offset < file_.size() ? file_[offset] : 0; }
  std::uint32_t le(std::size_t offset, std::size_t count) const {
    std::uint32_t v = 0;
    for (std::size_t i = count; i-- > 0;) v = v << 8 | at(offset + i);
    return v;
  }

 private:
  std::span<const std::uint8_t> file_;
};

bool isDigit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}
bool isPadding(std::uint8_t b) {
  return b == 0 || b == ' ';
}

// A text number as taggers write one: optional leading spaces, digits, then zeros or spaces to the
// field's end. A field of padding alone is text holding no number.
struct TextField {
  bool isText = false;
  std::optional<std::uint32_t> value;
};

TextField textNumber(const Bytes& b, std::size_t offset, std::size_t length) {
  std::size_t i = 0;
  while (i < length && b.at(offset + i) == ' ') ++i;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < length && isDigit(b.at(offset + i)); ++i, ++digits)
    value = value * 10 + (b.at(offset + i) - '0');
  for (; i < length; ++i)
    if (!isPadding(b.at(offset + i))) return {};
  TextField field{true, std::nullopt};
  if (digits > 0) field.value = value;
  return field;
}

// A binary date: a day and a month byte (both below the digits' codes) before a 16-bit year, then
// nothing but zeros where the text form's date would go on.
bool dateLooksBinary(const Bytes& b) {
  bool anyControl = false;
  for (std::size_t i = 0; i < kDateBinaryLength; ++i) {
    const std::uint8_t c = b.at(kDate + i);
    if ((c != 0 && c < 0x20) || c >= 0x7F) anyControl = true;
  }
  if (!anyControl) return false;
  for (std::size_t i = kDateBinaryLength; i < kDateTextLength; ++i)
    if (b.at(kDate + i) != 0) return false;
  return true;
}

struct Id666Lengths {
  std::optional<double> seconds, fade;
  LengthSource source = LengthSource::None;
};

Id666Lengths id666Lengths(std::span<const std::uint8_t> file) {
  const Bytes b(file);
  Id666Lengths out;
  // Byte $23 says whether the header holds a tag at all; 27 is the dumper's "none".
  if (b.at(spc_layout::kMarks + 2) == spc_layout::kNoTagMark) return out;
  if (DetectId666Form(file) == Id666Form::Text) {
    out.source = LengthSource::Id666Text;
    const auto seconds = textNumber(b, kSeconds, kSecondsLength);
    const auto fade = textNumber(b, kFade, kFadeTextLength);
    if (seconds.value && *seconds.value > 0) out.seconds = *seconds.value;
    if (fade.value) out.fade = *fade.value / 1000.0;
  } else {
    out.source = LengthSource::Id666Binary;
    const std::uint32_t seconds = b.le(kSeconds, kSecondsLength);
    const std::uint32_t fadeMs = b.le(kFade, 4);
    if (seconds > 0 && seconds <= kMaxBinarySeconds) out.seconds = seconds;
    if (fadeMs <= kMaxBinaryFadeMs && out.seconds) out.fade = fadeMs / 1000.0;
  }
  // A fade with no song length to follow times nothing.
  if (!out.seconds) out.fade.reset();
  return out;
}

// One item of the extended chunk: a type-0 item keeps its value in its length field; any other
// type is followed by its data (padded to 4 bytes), whose first 32-bit word is word when it fits.
struct Xid6Item {
  std::uint8_t id, type;
  std::uint32_t length;
  std::optional<std::uint32_t> word;
};

// Calls f for each item, walking as the tag reader does: within the file and the chunk's size.
template <class F>
void forEachXid6Item(std::span<const std::uint8_t> file, F&& f) {
  const Bytes b(file);
  static constexpr std::array<std::uint8_t, 4> kId = {'x', 'i', 'd', '6'};
  for (std::size_t i = 0; i < kId.size(); ++i)
    if (b.at(spc_layout::kExtendedTag + i) != kId[i]) return;
  const auto size = static_cast<std::int32_t>(b.le(spc_layout::kExtendedTag + 4, 4));
  if (size <= 0) return;
  const std::size_t first = spc_layout::kExtendedTagItems;
  const std::size_t inFile = file.size() > first ? file.size() - first : 0;
  const std::size_t end =
      std::min<std::size_t>({static_cast<std::size_t>(size), inFile, spc_layout::kExtendedTagLimit});
  for (std::size_t i = 0; i + 4 <= end;) {
    Xid6Item item{b.at(first + i), b.at(first + i + 1), b.le(first + i + 2, 2), std::nullopt};
    if (item.type != 0 && item.length >= 4 && i + 8 <= end) item.word = b.le(first + i + 4, 4);
    f(item);
    if (item.type != 0) i += (item.length + 3) / 4 * 4;
    i += 4;
  }
}

struct Xid6Lengths {
  std::optional<std::int64_t> intro, loop, end, fade;
  std::optional<std::uint32_t> loopCount;
};

Xid6Lengths xid6Lengths(std::span<const std::uint8_t> file) {
  Xid6Lengths out;
  forEachXid6Item(file, [&](const Xid6Item& item) {
    switch (item.id) {
      case kIntroItem:
        if (item.word) out.intro = *item.word;
        break;
      case kLoopItem:
        if (item.word) out.loop = *item.word;
        break;
      case kEndItem:
        // The end may be negative: it trims a loop that runs past the song's true end.
        if (item.word) out.end = static_cast<std::int32_t>(*item.word);
        break;
      case kFadeItem:
        if (item.word) out.fade = *item.word;
        break;
      case kLoopCountItem:
        // Kept in the length field (type 0), in its low byte.
        if (item.type == 0) out.loopCount = item.length & 0xFF;
        break;
      default:
        break;
    }
  });
  return out;
}

}  // namespace

std::string timesText(double lengthSeconds, double fadeSeconds) {
  // Held far below what the integer holds: a tag's loop count can claim years.
  const long long whole = lengthSeconds > 0 ? std::llround(std::min(lengthSeconds, 1e12)) : 0;
  char text[64];
  const int used = std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  // %g turns to an exponent from 1000 on; whole seconds say the same there.
  if (fadeSeconds > 0)
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used),
                  fadeSeconds < 999.5 ? " + %.3g s" : " + %.0f s", fadeSeconds);
  return text;
}

std::string_view lengthSourceName(LengthSource source) {
  switch (source) {
    case LengthSource::Id666Text:
      return "id666 text";
    case LengthSource::Id666Binary:
      return "id666 binary";
    case LengthSource::Xid6:
      return "xid6";
    case LengthSource::Detected:
      return "detected";
    case LengthSource::None:
      break;
  }
  return "none";
}

Id666Form DetectId666Form(std::span<const std::uint8_t> file) {
  const Bytes b(file);
  // The length fields decide first: in the text form they hold digits and padding only, while a
  // binary fade of a second or more, or an artist starting at $B0, holds other bytes there.
  const bool lengthsText =
      textNumber(b, kSeconds, kSecondsLength).isText && textNumber(b, kFade, kFadeTextLength).isText;
  if (!lengthsText) return Id666Form::Binary;
  // Digits there can still be a short binary value (a '5' is 53 seconds): a date in the binary
  // form settles it. A text-looking date proves nothing, since some binary taggers write one.
  return dateLooksBinary(b) ? Id666Form::Binary : Id666Form::Text;
}

SongLength ReadSongLength(std::span<const std::uint8_t> file) {
  SongLength out;
  const Id666Lengths id666 = id666Lengths(file);
  if (id666.seconds) {
    out.lengthSeconds = *id666.seconds;
    out.lengthSource = id666.source;
  }
  if (id666.fade) {
    out.fadeSeconds = *id666.fade;
    out.fadeSource = id666.source;
  }

  const Xid6Lengths x = xid6Lengths(file);
  if (x.intro || x.loop || x.end) {
    const std::int64_t loops = x.loop.value_or(0) * x.loopCount.value_or(kDefaultLoopCount);
    const std::int64_t ticks = x.intro.value_or(0) + loops + x.end.value_or(0);
    if (ticks > 0) {
      out.lengthSeconds = static_cast<double>(ticks) / kTicksPerSecond;
      out.lengthSource = LengthSource::Xid6;
    }
  }
  if (x.fade && out.known()) {
    out.fadeSeconds = static_cast<double>(*x.fade) / kTicksPerSecond;
    out.fadeSource = LengthSource::Xid6;
  }
  if (!out.known()) out = SongLength{};
  return out;
}

int ReadTrackNumber(std::span<const std::uint8_t> file) {
  int track = 0;
  // The track number is the high byte of the length field; the low byte may hold a letter ("3a").
  forEachXid6Item(file, [&](const Xid6Item& item) {
    if (item.id == kTrackItem && item.type == 0) track = static_cast<int>(item.length >> 8);
  });
  return track;
}

std::size_t spcReadLimit() {
  return spc_layout::kExtendedTagItems + spc_layout::kExtendedTagLimit;
}

SongLength ReadSongLength(const std::filesystem::path& path) {
  const SpcFile file(path);
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), spcReadLimit())));
  file.readAt(0, bytes);
  return ReadSongLength(bytes);
}

}  // namespace kantelo
