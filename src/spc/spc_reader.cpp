/*
 * Copies a snapshot out of an SpcFile from fixed offsets, tags first, then CPU registers, RAM, DSP
 * registers and extra RAM. Both overloads end in the same read.
 */
#include "spc/spc_reader.h"

#include <algorithm>

#include "spc/spc_file.h"
#include "spc/spc_layout.h"
#include "spc/tag_reader.h"

namespace kantelo {

namespace {

struct Caption {
  TagLabel label;
  std::int16_t tagID;
};
constexpr std::array<Caption, 3> kCaptions = {
    {{TagLabel::Song, 1}, {TagLabel::Game, 2}, {TagLabel::Artist, 3}}};

}  // namespace

void ReadSPCFile(const std::filesystem::path& strSPCFile, TagCaptions& labels, SpcImage& image,
                 std::array<std::uint8_t, 128>& DSPRegs) {
  // The file opens before the other overload starts, so a failed open throws with every output
  // untouched.
  ReadSPCFile(SpcFile(strSPCFile), labels, image, DSPRegs);
}

void ReadSPCFile(const SpcFile& file, TagCaptions& labels, SpcImage& image,
                 std::array<std::uint8_t, 128>& DSPRegs) {
  for (const Caption& c : kCaptions) labels.setTag(c.label, GetTag(file, c.tagID));

  std::array<std::uint8_t, spc_layout::kRegisterCount> registers{};
  file.readAt(spc_layout::kRegisters, registers);
  image.PCL = registers[0];
  image.PCH = registers[1];
  image.A = registers[2];
  image.X = registers[3];
  image.Y = registers[4];
  image.PSW = registers[5];
  image.SP = registers[6];
  file.readAt(spc_layout::kRam, image.RAM);
  std::array<std::uint8_t, 128> dsp{};
  const std::size_t dspRead = file.readAt(spc_layout::kDspRegisters, dsp);
  // readAt zeroes what the file lacks, so only dspRead entries are copied: a file ending at $10140
  // sets registers 0 to 63 and leaves 64 to 127 alone.
  std::copy_n(dsp.begin(), dspRead, DSPRegs.begin());
  file.readAt(spc_layout::kExtraRam, image.ExtraRAM);
}

}  // namespace kantelo
