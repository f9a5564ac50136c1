#pragma once
// Reading the project's annotated SPC700 listings (the boot ROM, the boot stub, the DSP loader), in
// which a line of code reads
//   FFC9: 8F BB F5  ; ready:  MOV  $F5,#$BB        comment
// address, the instruction's bytes, then after the ';' an optional label, the instruction and a
// comment. A branch may name a label for its target; an operand byte patched at load is written
// <name>, with the template's byte in the hex column. A line of bytes that are no code has its text
// in parentheses, "(unused)". Lines without an address are comments.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emu/disassembler.h"
#include "emu/spc700_table.h"

namespace kantelo::testing {

struct ListingLine {
  int address = -1;
  std::vector<std::uint8_t> bytes;
  std::string label;  // "ready" for "; ready:  MOV ...", else empty
  std::string body;   // after the label: the instruction and comment, or "(...)" for data
  std::string text;   // the whole line, for failure messages

  bool isData() const { return !body.empty() && body.front() == '('; }
};

struct Listing {
  std::vector<ListingLine> lines;  // those with an address, in order
  std::map<std::string, int> labels;

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> all;
    for (const ListingLine& line : lines) all.insert(all.end(), line.bytes.begin(), line.bytes.end());
    return all;
  }
};

inline ListingLine parseListingLine(const std::string& text) {
  ListingLine line;
  line.text = text;
  if (text.size() < 5 || text[4] != ':' ||
      !std::all_of(text.begin(), text.begin() + 4, [](unsigned char c) { return std::isxdigit(c); }))
    return line;
  line.address = std::stoi(text.substr(0, 4), nullptr, 16);
  const std::size_t semicolon = text.find(';');
  std::istringstream hex(text.substr(5, semicolon == std::string::npos ? std::string::npos : semicolon - 5));
  std::string byte;
  while (hex >> byte) line.bytes.push_back(static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
  if (semicolon == std::string::npos) return line;
  std::string body = text.substr(semicolon + 1);
  body.erase(0, body.find_first_not_of(' '));
  const std::size_t colon = body.find(':');
  if (colon != std::string::npos && colon > 0 &&
      std::all_of(body.begin(), body.begin() + colon,
                  [](unsigned char c) { return std::isalnum(c) || c == '_'; })) {
    line.label = body.substr(0, colon);
    body.erase(0, body.find_first_not_of(' ', colon + 1));
  }
  line.body = body;
  return line;
}

// The listing at path (below the source tree), with its addresses checked to follow on line by line.
inline Listing readListing(const std::string& path) {
  Listing listing;
  std::ifstream file(std::string(KANTELO_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(file) << path << " not found";
  std::string text;
  int next = -1;
  while (std::getline(file, text)) {
    ListingLine line = parseListingLine(text);
    if (line.address < 0) continue;
    if (next >= 0) {
      EXPECT_EQ(line.address, next) << text;
    }
    EXPECT_FALSE(line.bytes.empty()) << text;
    next = line.address + static_cast<int>(line.bytes.size());
    if (!line.label.empty()) {
      EXPECT_TRUE(listing.labels.emplace(line.label, line.address).second) << "label twice: " << text;
    }
    listing.lines.push_back(std::move(line));
  }
  return listing;
}

namespace detail {

inline std::string hexText(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "$%0*X", digits, value);
  return text;
}

// The written operands with each label and <name> replaced by what the disassembler prints there,
// following the opcode's operand form ("d2,i1": the bytes at 2 and 1); named gets each name's
// address. Text that does not fit the form is left as it is, for the comparison to show.
inline std::string resolveOperands(const std::string& written, const char* form, const ListingLine& line,
                                   const Listing& listing, std::map<std::string, int>& named) {
  std::string out;
  std::size_t w = 0;
  for (const char* p = form; *p; ++p) {
    const char kind = *p;
    if (kind < 'a' || kind > 'z' || p[1] < '1' || p[1] > '2') {
      if (w >= written.size() || written[w] != kind) return out + written.substr(w);
      out += written[w++];
      continue;
    }
    const int index = *++p - '0';
    if ((kind == 'i' && written.compare(w, 1, "#") == 0) || (kind == 'a' && written.compare(w, 1, "!") == 0))
      out += written[w++];
    // The operand's text runs to the form's next character, or over a whole <name>.
    std::size_t end = written.size();
    if (written.compare(w, 1, "<") == 0)
      end = std::min(written.find('>', w), written.size() - 1) + 1;
    else if (p[1] != '\0')
      end = std::min(written.find(p[1], w), written.size());
    const std::string token = written.substr(w, end - w);
    w = end;
    const bool oneByte = kind == 'd' || kind == 'i' || kind == 'u';
    if (token.size() > 2 && token.front() == '<' && token.back() == '>' && oneByte &&
        static_cast<std::size_t>(index) < line.bytes.size()) {
      const std::string name = token.substr(1, token.size() - 2);
      EXPECT_TRUE(named.emplace(name, line.address + index).second)
          << "<" << name << "> twice: " << line.text;
      out += hexText(line.bytes[static_cast<std::size_t>(index)], 2);
    } else if (auto label = listing.labels.find(token); label != listing.labels.end()) {
      out += hexText(static_cast<unsigned>(label->second), oneByte ? 2 : 4);
    } else {
      out += token;
    }
  }
  return out + written.substr(w);
}

}  // namespace detail

// Checks that each line of code holds one whole instruction and that its bytes disassemble to the
// instruction written on it; returns the address of each byte written <name>.
inline std::map<std::string, int> expectInstructionsAsWritten(const Listing& listing) {
  std::map<std::string, int> named;
  for (const ListingLine& line : listing.lines) {
    if (line.isData() || line.bytes.empty()) continue;
    SCOPED_TRACE(line.text);
    const emu::Spc700Opcode& op = emu::kSpc700Opcodes[line.bytes.front()];
    if (line.bytes.size() != op.length) {
      ADD_FAILURE() << "not one whole instruction: " << op.mnemonic << " takes " << int{op.length}
                    << " bytes";
      continue;
    }
    std::istringstream words(line.body);
    std::string mnemonic, operands;
    words >> mnemonic;
    if (*op.operands) words >> operands;
    std::string written = mnemonic;
    if (*op.operands) {
      written += ' ';
      written += detail::resolveOperands(operands, op.operands, line, listing, named);
    }
    const auto readByte = [&](std::uint16_t address) -> std::uint8_t {
      const std::size_t offset = static_cast<std::uint16_t>(address - line.address);
      return offset < line.bytes.size() ? line.bytes[offset] : 0;
    };
    EXPECT_EQ(written, emu::disassemble(static_cast<std::uint16_t>(line.address), readByte));
  }
  return named;
}

}  // namespace kantelo::testing
