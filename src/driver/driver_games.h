#pragma once
// The games whose sound driver the command channel and the panel speak to, by their game tags.

#include <algorithm>
#include <array>
#include <string_view>

namespace kantelo {

inline constexpr std::array<std::string_view, 2> kDriverGames{"Tales of Phantasia", "Star Ocean"};

inline bool runsTheDriver(std::string_view game) {
  return std::find(kDriverGames.begin(), kDriverGames.end(), game) != kDriverGames.end();
}

}  // namespace kantelo
