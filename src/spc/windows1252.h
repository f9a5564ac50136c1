#pragma once
// Tag bytes 128-255 are read in the Windows-1252 code page: one byte, one character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kantelo {

// Appends the character of one Windows-1252 byte to utf8, UTF-8 encoded. The five bytes the code
// page leaves undefined ($81 $8D $8F $90 $9D) become U+0081 etc., as Windows itself decodes them.
void appendWindows1252(std::string& utf8, std::uint8_t byte);

// UTF-8 text as Windows-1252 bytes, for writing a tag; nothing when the text is not valid UTF-8 or
// holds a character the code page lacks (or a zero, which would end the tag early).
std::optional<std::string> toWindows1252(std::string_view utf8);

}  // namespace kantelo
