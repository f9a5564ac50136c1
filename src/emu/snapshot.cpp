/*
 * Moves the APU's state between a live Apu, an ApuState and the flat bytes of a snapshot file.
 * Saving runs captureState, snapshotFile and one write; loading runs stateFromSnapshot and then
 * loadState. The two byte-level functions share the offsets below, so moving one of them changes
 * writing and reading alike.
 */
#include "emu/snapshot.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "apu/error.h"

namespace kantelo::emu {
namespace {

// The published layout's positions.
constexpr std::string_view kSignature = "SNES-SPC700 Sound File Data v0.30";
constexpr std::size_t kMarks = 0x21;      // 26, 26, then 26 = tags present or 27 = none
constexpr std::size_t kVersion = 0x24;    // minor version, 30
constexpr std::size_t kRegisters = 0x25;  // PC low, PC high, A, X, Y, PSW, SP
constexpr std::size_t kRam = 0x100;
constexpr std::size_t kDsp = 0x10100;
// The DSP's 128 bytes end at 0x10180; the 64 bytes from there to here stay 0 in a written file.
// These last 64 bytes end exactly at kSnapshotSize, 0x10200.
constexpr std::size_t kExtraRam = 0x101C0;
constexpr std::uint8_t kNoTags = 27;

// An offset into ApuState's ram, not into the file, where the same byte lies at kRam + 0xF0.
constexpr std::size_t kIo = 0xF0;

}  // namespace

ApuState captureState(const Apu& apu) {
  ApuState s;
  s.regs = apu.regs();
  s.ram = apu.ram();
  // Must come after the RAM copy, which it overlays, and before the write-only registers are
  // filled in, since those peek as 0.
  for (std::size_t reg = 0; reg < 16; ++reg)
    s.ram[kIo + reg] = apu.peek(static_cast<std::uint16_t>(kIo + reg));
  s.ram[0xF0] = apu.io().test;  // the write-only registers as last written
  s.ram[0xF1] = apu.io().control;
  for (int i = 0; i < 3; ++i) s.ram[0xFA + i] = apu.timer(i).target;
  s.dsp = apu.dspRegisters();
  std::copy_n(apu.ram().begin() + kBootRomBase, s.extraRam.size(), s.extraRam.begin());
  return s;
}

std::vector<std::uint8_t> snapshotFile(const ApuState& s) {
  std::vector<std::uint8_t> file(kSnapshotSize, 0);
  std::copy(kSignature.begin(), kSignature.end(), file.begin());
  file[kMarks] = file[kMarks + 1] = 26;
  file[kMarks + 2] = kNoTags;
  file[kVersion] = 30;
  // PSW comes before SP here, the reverse of Spc700Regs, so the struct cannot be copied as it lies
  // in memory.
  const std::uint8_t regs[] = {static_cast<std::uint8_t>(s.regs.pc & 0xFF),
                               static_cast<std::uint8_t>(s.regs.pc >> 8),
                               s.regs.a,
                               s.regs.x,
                               s.regs.y,
                               s.regs.psw,
                               s.regs.sp};
  std::copy(std::begin(regs), std::end(regs), file.begin() + kRegisters);
  std::copy(s.ram.begin(), s.ram.end(), file.begin() + kRam);
  std::copy(s.dsp.begin(), s.dsp.end(), file.begin() + kDsp);
  std::copy(s.extraRam.begin(), s.extraRam.end(), file.begin() + kExtraRam);
  return file;
}

void saveSnapshot(const Apu& apu, const std::filesystem::path& path) {
  const std::vector<std::uint8_t> file = snapshotFile(captureState(apu));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing flushes what is still buffered, so the check below also catches a late write error,
  // along with a failed open.
  out.close();
  if (!out) throw KanteloError(kErrPathFileAccess, "Cannot write " + path.string());
}

ApuState stateFromSnapshot(std::span<const std::uint8_t> file) {
  // The zeroed buffer pads a short file; anything past kSnapshotSize, such as tags, is dropped.
  std::vector<std::uint8_t> whole(kSnapshotSize, 0);
  std::copy_n(file.begin(), std::min(file.size(), whole.size()), whole.begin());
  ApuState s;
  s.regs.pc = static_cast<std::uint16_t>(whole[kRegisters] | whole[kRegisters + 1] << 8);
  s.regs.a = whole[kRegisters + 2];
  s.regs.x = whole[kRegisters + 3];
  s.regs.y = whole[kRegisters + 4];
  s.regs.psw = whole[kRegisters + 5];
  s.regs.sp = whole[kRegisters + 6];
  std::copy_n(whole.begin() + kRam, s.ram.size(), s.ram.begin());
  std::copy_n(whole.begin() + kDsp, s.dsp.size(), s.dsp.begin());
  std::copy_n(whole.begin() + kExtraRam, s.extraRam.size(), s.extraRam.begin());
  return s;
}

void loadState(Apu& apu, const ApuState& s) {
  apu.resume(s.regs);
  ApuBus& bus = apu.bus();
  bus.ram = s.ram;
  const std::uint8_t control = s.ram[0xF1];
  // With the ROM enabled, the top 64 bytes of the snapshot's RAM may be the ROM's, so extraRam
  // supplies those underneath.
  if (control & kControlRomEnable)
    std::copy(s.extraRam.begin(), s.extraRam.end(), bus.ram.begin() + kBootRomBase);

  // CONTROL's port-clear bits are strobes of the past: the input ports come from the snapshot.
  bus.io.test = s.ram[0xF0];
  bus.io.control = control;
  bus.io.dspAddress = s.ram[0xF2];
  std::copy_n(s.ram.begin() + 0xF4, 4, bus.io.input.begin());
  bus.io.output = {};
  bus.io.aux = {s.ram[0xF8], s.ram[0xF9]};
  for (std::size_t i = 0; i < bus.timers.size(); ++i) {
    Timer& t = bus.timers[i];
    // Only the divider survives. Starting ticksSeen at the present tick keeps earlier cycles from
    // counting as new ticks: at cycle 1000 a divider of 7 gives 1000 >> 7 = 7.
    t = Timer{.divider = t.divider,
              .enabled = ((control >> i) & 1) != 0,
              .target = s.ram[0xFA + i],
              .stage2 = 0,
              .counter = static_cast<std::uint8_t>(s.ram[0xFD + i] & 0x0F),
              .ticksSeen = bus.cycles >> t.divider};
  }
  // The S-DSP resumes from its registers with its inner state cleared, at the first clock of a sample.
  bus.dsp.load(s.dsp);
  // The DSP counts as caught up to now, with its next sample one full period away.
  bus.dspCycles = bus.cycles;
  bus.sampleAt = bus.cycles + kCyclesPerSample;
}

}  // namespace kantelo::emu
