/*
 * Turns one tag byte into one code point, through the table for $80-$9F and unchanged otherwise,
 * and appends it as one to three UTF-8 bytes.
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
    // Bytes $A0-$FF land here: $E9 becomes C3 A9.
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Reached only through table entries: $80 maps to U+20AC and is appended as E2 82 AC.
    utf8 += static_cast<char>(0xE0 | (code >> 12));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace kantelo
