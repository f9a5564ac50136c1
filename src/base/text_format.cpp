/*
 * Turns numbers into display text and converts between UTF-8 strings and filesystem paths.
 * pathFromText lets validUtf8 choose how the bytes are read; textFromPath always gives UTF-8.
 */
#include "base/text_format.h"

#include <clocale>
#include <cstdio>

namespace kantelo {

std::string hexText(unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", value);
  return buf;
}

std::string singleText(float value) {
  // %G drops trailing zeros; it writes the C locale's separator, which is the user's once the
  // program has called setlocale (Qt does at start).
  char buf[32];
  // Seven significant digits hide the noise of widening to double: 0.1f prints as 0.1, not
  // 0.1000000015.
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
  return buf;
}

namespace {

bool validUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A stray continuation byte such as 80 matches no pattern and gets length 0, which also keeps
    // the loop from standing still.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::filesystem::path pathFromText(const std::string& text) {
  // Other bytes go in as the platform's native narrow encoding; on POSIX they stay unchanged, so
  // such file names still open.
  if (!validUtf8(text)) return std::filesystem::path(text);
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string textFromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kantelo
