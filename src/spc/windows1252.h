#pragma once
// Tag bytes 128-255 are read in the Windows-1252 code page: one byte, one character.

#include <cstdint>
#include <string>

namespace kantelo {

// Appends the character of one Windows-1252 byte to utf8, UTF-8 encoded. The five bytes the code
// page leaves undefined ($81 $8D $8F $90 $9D) become U+0081 etc., as Windows itself decodes them.
void appendWindows1252(std::string& utf8, std::uint8_t byte);

}  // namespace kantelo
