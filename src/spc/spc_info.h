#pragma once
// What a user wants to know about an SPC file before loading it: the file read and prepared exactly
// as a load in a freshly started program would, with no port traffic.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "spc/prepare_image.h"
#include "spc/spc_image.h"

namespace kantelo {

struct SpcInfo {
  std::string song, game, artist;           // the three tags, without the label padding
  SpcImage image;                           // registers as read, RAM as prepared
  std::array<std::uint8_t, 128> DSPRegs{};  // as prepared, also when the preparation failed
  std::int32_t EchoStart = 0;               // known even when the preparation failed
  std::int32_t EchoSize = 0;
  std::array<std::uint8_t, 4> SavedPorts{};
  std::optional<PreparedImage> prepared;  // empty when the preparation failed
  std::optional<KanteloError> error;      // why it failed
};

// Reads and prepares strSPCFile with the given volume overrides, starting from all-zero DSP
// registers. A file that cannot be opened throws the reader's KanteloError; a preparation failure
// is returned in SpcInfo::error.
SpcInfo InspectSPCFile(const std::filesystem::path& strSPCFile, VolumeSliders volumeSliders);
// The same for a file's contents in memory.
SpcInfo InspectSPCBytes(std::span<const std::uint8_t> contents, VolumeSliders volumeSliders);

}  // namespace kantelo
