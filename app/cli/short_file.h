#pragma once
// A song file shorter than the state it records (an empty one too) loads with the missing bytes as
// zeros; the command line says so rather than play silence without a word.

#include <cstdint>
#include <optional>
#include <string>

namespace kantelo::cli {

// "NAME: N bytes, shorter than an SPC file's 66048: the missing bytes read as zeros", or nothing
// for a song of size bytes that is long enough.
std::optional<std::string> shortFileNotice(const std::string& name, std::uintmax_t size);
// The same for a file, measured; nothing for one that cannot be (the load reports what is wrong).
std::optional<std::string> shortFileNotice(const std::string& file);

}  // namespace kantelo::cli
