#pragma once
// Reading typed hexadecimal: both tools take digits in either case.

#include <optional>

namespace kantelo {

inline std::optional<int> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

}  // namespace kantelo
