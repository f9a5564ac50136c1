#include "player/snapshot_file.h"

#include <algorithm>
#include <fstream>

#include "base/error.h"
#include "base/text_format.h"
#include "spc/spc_layout.h"

namespace kantelo::player {

namespace layout = spc_layout;

std::vector<std::uint8_t> snapshotFile(const emu::ApuState& s) {
  std::vector<std::uint8_t> file(layout::kSnapshotSize, 0);
  std::copy(layout::kSignature.begin(), layout::kSignature.end(), file.begin());
  file[layout::kMarks] = file[layout::kMarks + 1] = layout::kMark;
  file[layout::kMarks + 2] = layout::kNoTagMark;
  file[layout::kVersion] = layout::kMinorVersion;
  const std::uint8_t regs[layout::kRegisterCount] = {static_cast<std::uint8_t>(s.regs.pc & 0xFF),
                                                     static_cast<std::uint8_t>(s.regs.pc >> 8),
                                                     s.regs.a,
                                                     s.regs.x,
                                                     s.regs.y,
                                                     s.regs.psw,
                                                     s.regs.sp};
  std::copy(std::begin(regs), std::end(regs), file.begin() + layout::kRegisters);
  std::copy(s.ram.begin(), s.ram.end(), file.begin() + layout::kRam);
  std::copy(s.dsp.begin(), s.dsp.end(), file.begin() + layout::kDspRegisters);
  std::copy(s.extraRam.begin(), s.extraRam.end(), file.begin() + layout::kExtraRam);
  return file;
}

void saveSnapshot(const emu::Apu& apu, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> file = snapshotFile(emu::captureState(apu));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) throw KanteloError(kErrPathFileAccess, "Cannot write " + textFromPath(path));
}

emu::ApuState stateFromSnapshot(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> whole(layout::kSnapshotSize, 0);
  std::copy_n(file.begin(), std::min(file.size(), whole.size()), whole.begin());
  const auto* regs = whole.data() + layout::kRegisters;
  emu::ApuState s;
  s.regs.pc = static_cast<std::uint16_t>(regs[0] | regs[1] << 8);
  s.regs.a = regs[2];
  s.regs.x = regs[3];
  s.regs.y = regs[4];
  s.regs.psw = regs[5];
  s.regs.sp = regs[6];
  std::copy_n(whole.begin() + layout::kRam, s.ram.size(), s.ram.begin());
  std::copy_n(whole.begin() + layout::kDspRegisters, s.dsp.size(), s.dsp.begin());
  std::copy_n(whole.begin() + layout::kExtraRam, s.extraRam.size(), s.extraRam.begin());
  return s;
}

}  // namespace kantelo::player
