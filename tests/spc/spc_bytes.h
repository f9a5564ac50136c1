#pragma once
// Small SPC files built byte by byte for the reader's tests, written to a private temporary folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/platform.h"  // TempDir

namespace kantelo::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kSpcSize = 0x10200;  // a full file without an extended tag

// One extended-tag item: header, data, and filler up to the next multiple of 4.
inline Bytes xid6Item(std::uint8_t id, std::uint8_t type, std::uint16_t length, std::string_view data = {}) {
  Bytes item = {id, type, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)};
  // A byte at a time: GCC 12 warns falsely (-Warray-bounds) about inserting a range at -O3.
  for (char c : data) item.push_back(static_cast<std::uint8_t>(c));
  while (item.size() % 4 != 0) item.push_back(0);
  return item;
}

// A full-size file with the given fixed text fields (nothing written for an empty text).
inline Bytes spcWithFixedTags(std::string_view song, std::string_view game, std::string_view artist) {
  Bytes bytes(kSpcSize, 0);
  auto put = [&](std::size_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(), &bytes[offset]);
  };
  put(0x2E, song);
  put(0x4E, game);
  put(0xB1, artist);
  return bytes;
}

// Appends an extended tag chunk: the identifier, the size field and the items as given.
inline void appendChunk(Bytes& bytes, std::int32_t size, std::initializer_list<Bytes> items,
                        std::string_view id = "xid6") {
  bytes.insert(bytes.end(), id.begin(), id.end());
  const auto u = static_cast<std::uint32_t>(size);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(u >> shift));
  for (const Bytes& item : items) bytes.insert(bytes.end(), item.begin(), item.end());
}

// The summed length of items: the size field a well-formed chunk carries.
inline std::int32_t chunkSize(std::initializer_list<Bytes> items) {
  std::size_t n = 0;
  for (const Bytes& item : items) n += item.size();
  return static_cast<std::int32_t>(n);
}

}  // namespace kantelo::testing
