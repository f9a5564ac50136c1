#pragma once
// How the system writes numbers for people: bytes in hexadecimal and single-precision seconds.

#include <filesystem>
#include <string>

namespace kantelo {

// Upper-case hexadecimal without prefix or leading zeros: 0 -> "0", 5 -> "5", 170 -> "AA".
std::string hexText(unsigned value);

// A single-precision number with at most seven significant digits, no trailing zeros and the
// user's decimal separator (41.5 -> "41.5"; the separator comes from the C locale in force).
std::string singleText(float value);

// A file path as the windows hand it over: UTF-8 text. Text that is no valid UTF-8 is taken in the
// system's own narrow encoding, as a command line on Windows gives it. Where the narrow encoding is
// UTF-8 (Linux) both are the same.
std::filesystem::path pathFromText(const std::string& text);
// The other way, for what is shown or written out: the path as UTF-8 (path.string() would give the
// ANSI code page's rendering on Windows, with ? for every name outside it).
std::string textFromPath(const std::filesystem::path& path);

}  // namespace kantelo
