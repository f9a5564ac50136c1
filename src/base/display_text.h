#pragma once
// Text from outside the program (tags, file names, archive entry names) as it is safe to show: on
// a terminal no byte of it may act as a control (a song could retitle or clear the terminal), and
// in JSON, which holds only UTF-8, a name in any other encoding must still arrive byte for byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace kantelo {

// The length of the well-formed UTF-8 sequence that starts at text[at] (1-4), 0 when none does:
// a stray continuation byte, a cut or overlong sequence, a surrogate, a code point past U+10FFFF.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at);
bool isUtf8(std::string_view text);

// For a terminal: control characters (C0 including tab, CR and LF; DEL; C1) and every byte that is
// no part of UTF-8 written as \xHH, byte by byte; the rest as it is.
std::string terminalText(std::string_view text);

// For JSON, lossless: each backslash doubled and each byte that is no part of UTF-8 written as \xHH,
// so the result is UTF-8 and gives back the bytes. Meant for text that isUtf8 refused (UTF-8 text is
// carried as it is).
std::string escapedBytes(std::string_view text);

}  // namespace kantelo
