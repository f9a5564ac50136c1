/*
 * Converts between Windows-1252 bytes and UTF-8, using one table for $80-$9F in both directions.
 * Decoding appends one character per call to the caller's string, while encoding walks a whole
 * text and gives up at the first sequence that has no single byte. Because the table is shared, a
 * nonzero byte that is decoded and encoded again comes back unchanged.
 */
#include "spc/windows1252.h"

#include <array>

namespace kantelo {

namespace {

// Code points of bytes $80-$9F; every other byte is its own code point.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // $80-$87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // $88-$8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // $90-$97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // $98-$9F
};

}  // namespace

void appendWindows1252(std::string& utf8, std::uint8_t byte) {
  const char32_t code = (byte >= 0x80 && byte <= 0x9F) ? kHighControls[byte - 0x80] : byte;
  if (code < 0x80) {
    utf8 += static_cast<char>(code);
  } else if (code < 0x800) {
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Three bytes suffice, as the table's largest code is 0x2122. Byte $80 gives 0x20AC and so E2
    // 82 AC.
    utf8 += static_cast<char>(0xE0 | (code >> 12));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::optional<std::string> toWindows1252(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    // A stray continuation byte or a four-byte lead gives -1; the code page has nothing above
    // U+FFFF.
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
    // Keeps the reads below inside the text: with two bytes left, a lead that wants two more is
    // refused.
    if (extra < 0 || utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    char32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : (lead & 0x0F);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (code == 0) return std::nullopt;
    int byte = -1;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) byte = static_cast<int>(code);
    // Codes 0x80-0x9F pass only through the table: U+0081 is found at index 1, but U+0080 is
    // refused, since $80 means U+20AC.
    for (std::size_t b = 0; byte < 0 && b < kHighControls.size(); ++b)
      if (kHighControls[b] == code) byte = static_cast<int>(0x80 + b);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace kantelo
