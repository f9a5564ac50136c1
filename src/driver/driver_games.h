#pragma once
// The games whose sound driver the command channel and the panel speak to, by the game label's
// caption (two spaces, the tag, two spaces).

#include <algorithm>
#include <array>
#include <string_view>

namespace kantelo {

inline constexpr std::array<std::string_view, 2> kDriverGameCaptions{"  Tales of Phantasia  ",
                                                                     "  Star Ocean  "};

inline bool runsTheDriver(std::string_view caption) {
  return std::find(kDriverGameCaptions.begin(), kDriverGameCaptions.end(), caption) !=
         kDriverGameCaptions.end();
}

}  // namespace kantelo
