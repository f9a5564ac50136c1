#pragma once
// The first stage of every load: an SPC file into the tag labels, an SpcImage and the DSP registers.

#include <array>
#include <cstdint>
#include <filesystem>

#include "spc/spc_file.h"
#include "spc/spc_image.h"
#include "spc/tag_captions.h"

namespace kantelo {

// Sets the three tag captions ("  " + tag + "  ") before any register is read, then fills image
// (zeros past the end of a short file) and DSPRegs (entries past the end keep their values). A
// file that cannot be opened throws KanteloError 53 (missing) or 75 and leaves the captions, image
// and DSPRegs untouched. Nothing is changed beyond the plain reading; the file is always closed.
void ReadSPCFile(const std::filesystem::path& strSPCFile, TagCaptions& labels, SpcImage& image,
                 std::array<std::uint8_t, 128>& DSPRegs);
// The same from a file already opened (or contents in memory).
void ReadSPCFile(const SpcFile& file, TagCaptions& labels, SpcImage& image,
                 std::array<std::uint8_t, 128>& DSPRegs);

}  // namespace kantelo
