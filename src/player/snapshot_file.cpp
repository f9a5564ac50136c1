/*
 * Converts between an APU's state and the bytes of an SPC file. snapshotFile() and
 * stateFromSnapshot() mirror each other over the same spc_layout offsets, so a change to a field's
 * place or order must be made in both. saveSnapshot() captures an APU and writes it to disk, and
 * withTagsOf() carries the tags of an existing song over to such bytes.
 */
#include "player/snapshot_file.h"

#include <algorithm>

#include "player/whole_file.h"
#include "spc/spc_layout.h"

namespace kantelo::player {

namespace layout = spc_layout;

std::vector<std::uint8_t> snapshotFile(const emu::ApuState& s) {
  std::vector<std::uint8_t> file(layout::kSnapshotSize, 0);
  std::copy(layout::kSignature.begin(), layout::kSignature.end(), file.begin());
  file[layout::kMarks] = file[layout::kMarks + 1] = layout::kMark;
  file[layout::kMarks + 2] = layout::kNoTagMark;
  file[layout::kVersion] = layout::kMinorVersion;
  // The program counter goes low byte first: 0x1234 is stored as 34 12.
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

std::vector<std::uint8_t> withTagsOf(std::vector<std::uint8_t> snapshot, std::span<const std::uint8_t> song) {
  // Drops anything past the snapshot part, so the chunk appended below directly follows it.
  snapshot.resize(layout::kSnapshotSize, 0);
  const auto copy = [&](std::size_t from, std::size_t to) {
    // A song that ends early gives only the bytes it has; the rest of the range keeps the
    // snapshot's own.
    to = std::min(to, song.size());
    if (from < to) std::copy(song.begin() + from, song.begin() + to, snapshot.begin() + from);
  };
  copy(layout::kMarks + 2, layout::kMarks + 3);
  copy(layout::kSongTitle, layout::kRam);
  constexpr std::string_view kChunk = "xid6";
  if (song.size() >= layout::kExtendedTagItems &&
      std::equal(kChunk.begin(), kChunk.end(), song.begin() + layout::kExtendedTag)) {
    // The chunk as long as its header says, and no longer than the tag reader takes.
    const auto* size = song.data() + layout::kExtendedTag + kChunk.size();
    // The size is little-endian, so 0C 01 00 00 is 268. The top byte is widened before its shift
    // because 0x80 or more would overflow an int.
    const std::size_t items = static_cast<std::size_t>(size[0] | size[1] << 8 | size[2] << 16) |
                              static_cast<std::size_t>(size[3]) << 24;
    // The size comes from the file, so it is capped by both the limit and the bytes present.
    const std::size_t end =
        std::min({song.size(), layout::kExtendedTagItems + std::min(items, layout::kExtendedTagLimit)});
    snapshot.insert(snapshot.end(), song.begin() + layout::kExtendedTag, song.begin() + end);
  }
  return snapshot;
}

void saveSnapshot(const emu::Apu& apu, const std::filesystem::path& path) {
  writeWholeFile(path, snapshotFile(emu::captureState(apu)));
}

emu::ApuState stateFromSnapshot(std::span<const std::uint8_t> file) {
  // A short file is padded with zeros and a long one cut, so the reads below stay within whole.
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
