#pragma once
// The program's named data resources (files of resources/, embedded at build time).

#include <span>
#include <string_view>

namespace kantelo {

// The bytes of the resource NAME (its file name without extension); empty when there is none.
std::span<const unsigned char> resource(std::string_view name);

}  // namespace kantelo
