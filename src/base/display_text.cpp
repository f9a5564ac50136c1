/*
 * Steps through text by the sequence length that utf8SequenceAt returns, where 0 marks a byte that
 * belongs to no sequence. isUtf8 stops at the first such byte, while terminalText and escapedBytes
 * write it through appendHexByte and go on. No state is kept between calls.
 */
#include "base/display_text.h"

namespace kantelo {

namespace {

void appendHexByte(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

// The lead byte is read before the size check, so at must be less than text.size(); the callers'
// loop conditions ensure it.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead: this is what rules out overlong forms (E0, F0),
  // surrogates (ED) and code points past U+10FFFF (F4).
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads of later bytes: E2 82 at the end of the text needs three bytes and
  // returns 0 here.
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string terminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8SequenceAt(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    // U+0080-U+009F, the C1 controls, are C2 80 - C2 9F.
    const bool control = n == 0 || (n == 1 && (lead < 0x20 || lead == 0x7F)) ||
                         (n == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    // A bad byte is taken alone so that what follows is judged afresh: E2 41 gives \xE2 and then a
    // plain A.
    const std::size_t take = n == 0 ? 1 : n;
    if (control) {
      // A C1 control takes both its bytes: C2 85 becomes \xC2\x85.
      for (std::size_t k = 0; k < take; ++k) appendHexByte(out, static_cast<unsigned char>(text[i + k]));
    } else {
      out.append(text.substr(i, take));
    }
    i += take;
  }
  return out;
}

std::string escapedBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8SequenceAt(text, i);
    if (n == 0) {
      appendHexByte(out, static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    // Keeps a typed \xFF, which becomes \\xFF, distinct from the single byte FF, which becomes
    // \xFF.
    if (text[i] == '\\') out += '\\';
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace kantelo
