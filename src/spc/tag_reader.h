#pragma once
// The song tags of an SPC file: the extended (xid6) chunk first, the fixed ID666 fields after.

#include <cstdint>
#include <string>

#include "spc/spc_file.h"

namespace kantelo {

// tagID 1 song title, 2 game title, 3 artist; any other number is looked up in the extended chunk
// only. Returns the text as UTF-8 (bytes decoded as Windows-1252), possibly empty. Reads nothing
// outside the file or the chunk, whatever its sizes say, and never fails on the file's contents.
std::string GetTag(const SpcFile& file, std::int16_t tagID);

}  // namespace kantelo
