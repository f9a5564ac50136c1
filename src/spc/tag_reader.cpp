#include "spc/tag_reader.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "spc/spc_layout.h"
#include "spc/windows1252.h"

namespace kantelo {

namespace {

constexpr std::uint64_t kChunkId = spc_layout::kExtendedTag;
constexpr std::uint64_t kChunkData = spc_layout::kExtendedTagItems;
constexpr std::array<std::uint8_t, 4> kXid6 = {'x', 'i', 'd', '6'};
constexpr std::int64_t kItemHeader = 4;

struct FixedField {
  std::int16_t tagID;
  std::uint64_t offset;
};
constexpr std::array<FixedField, 3> kFixedFields = {
    {{1, spc_layout::kSongTitle}, {2, spc_layout::kGameTitle}, {3, spc_layout::kArtist}}};
constexpr std::size_t kFixedLength = spc_layout::kTagTextLength;

// The characters of bytes, ending before the first zero byte.
std::string textOf(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    appendWindows1252(text, b);
  }
  return text;
}

std::string extendedTag(const SpcFile& file, std::int16_t tagID) {
  std::array<std::uint8_t, 8> header{};
  file.readAt(kChunkId, header);
  if (!std::equal(kXid6.begin(), kXid6.end(), header.begin())) return {};
  const std::int32_t size =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(header[4]) | header[5] << 8 | header[6] << 16 |
                                static_cast<std::uint32_t>(header[7]) << 24);
  if (size <= 0) return {};
  // Only the part of the chunk that lies in the file is read. Past the file's end the chunk holds
  // zero bytes, that is items with id 0 and length 0: none of them can give text, so the walk
  // stops where the file ends.
  const std::uint64_t inFile = file.size() > kChunkData ? file.size() - kChunkData : 0;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(
      std::min<std::uint64_t>({inFile, static_cast<std::uint64_t>(size), spc_layout::kExtendedTagLimit})));
  file.readAt(kChunkData, data);
  const auto end = static_cast<std::int64_t>(data.size());
  auto at = [&](std::int64_t p) -> std::uint32_t { return p < end ? data[p] : 0; };

  for (std::int64_t i = 0; i + kItemHeader <= size && i < end;) {
    const std::int64_t length = at(i + 2) | at(i + 3) << 8;
    if (static_cast<std::int16_t>(at(i)) == tagID) {
      const std::int64_t first = i + kItemHeader;
      if (first >= end) return {};
      return textOf(std::span(data).subspan(first, std::min(length, end - first)));
    }
    if (at(i + 1) != 0) i += (length + 3) / 4 * 4;
    i += kItemHeader;
  }
  return {};
}

std::string fixedTag(const SpcFile& file, std::int16_t tagID) {
  const auto field = std::find_if(kFixedFields.begin(), kFixedFields.end(),
                                  [&](const FixedField& f) { return f.tagID == tagID; });
  if (field == kFixedFields.end()) return {};
  std::array<std::uint8_t, kFixedLength> bytes{};
  file.readAt(field->offset, bytes);
  return textOf(bytes);
}

}  // namespace

std::string GetTag(const SpcFile& file, std::int16_t tagID) {
  std::string text = extendedTag(file, tagID);
  return text.empty() ? fixedTag(file, tagID) : text;
}

}  // namespace kantelo
