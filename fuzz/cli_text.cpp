// The command line's text of what songs bring, from any bytes: as a name (a file's or an archive
// entry's) and as the tags of an SPC file. On a terminal no control character may come through;
// in JSON the output never fails and gives the text back exactly, UTF-8 as it is and anything else
// through its escaped form.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/display_text.h"
#include "json_text.h"
#include "spc/spc_file.h"
#include "spc/tag_reader.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool hasControls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes an escaped text stands for: "\\" is one backslash, "\xHH" one byte.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    check(i + 1 < text.size());
    if (text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    check(text[i + 1] == 'x' && i + 3 < text.size());
    const int high = hexValue(text[i + 2]), low = hexValue(text[i + 3]);
    check(high >= 0 && low >= 0);
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

void checkText(const std::string& text) {
  const std::string shown = kantelo::terminalText(text);
  check(!hasControls(shown) && kantelo::isUtf8(shown));

  // The JSON library's own strict check agrees with ours on what UTF-8 is.
  bool strictDumps = true;
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::type_error&) {
    strictDumps = false;
  }
  check(strictDumps == kantelo::isUtf8(text));

  nlohmann::json j = nlohmann::json::object();
  kantelo::cli::putText(j, "name", text);
  const nlohmann::json back = nlohmann::json::parse(j.dump());  // strict: throws on any bad byte
  const std::string carried = back.at("name").get<std::string>();
  if (back.contains("name_escaped")) {
    check(!kantelo::isUtf8(text) && back.at("name_escaped") == true);
    check(unescaped(carried) == text);
  } else {
    check(carried == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkText(std::string(reinterpret_cast<const char*>(data), size));
  const kantelo::SpcFile file(std::span<const std::uint8_t>(data, size));
  for (std::int16_t tag : {1, 2, 3}) {
    const std::string text = kantelo::GetTag(file, tag);
    check(kantelo::isUtf8(text));  // Windows-1252 read into UTF-8, whatever the bytes
    checkText(text);
  }
  return 0;
}
