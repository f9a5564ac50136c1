#pragma once
// The proof of a load on the virtual APU: load a file with the real LoadAPU, run the APU on to the
// song's first instruction (the one after the boot stub's RETI), and compare the state there with
// the snapshot the file recorded. Every difference the comparison allows is named with its reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emu/state.h"
#include "player/backends/virtual_apu_port.h"
#include "player/snapshot_file.h"
#include "spc/boot_stub.h"
#include "spc/spc_info.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"
#include "upload/verifier_program.h"

namespace kantelo::testing {

// The snapshot as the file holds it, before any preparation; bytes past a short file read as 0.
struct RecordedSnapshot {
  std::uint16_t pc = 0;
  std::uint8_t a = 0, x = 0, y = 0, psw = 0, sp = 0;
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x10000, 0);
  std::vector<std::uint8_t> dsp = std::vector<std::uint8_t>(128, 0);
  std::vector<std::uint8_t> extraRam = std::vector<std::uint8_t>(64, 0);

  explicit RecordedSnapshot(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    f.resize(std::max<std::size_t>(f.size(), 0x10200), 0);
    pc = static_cast<std::uint16_t>(f[0x25] | f[0x26] << 8);
    a = f[0x27], x = f[0x28], y = f[0x29], psw = f[0x2A], sp = f[0x2B];
    std::copy_n(f.begin() + 0x100, 0x10000, ram.begin());
    std::copy_n(f.begin() + 0x10100, 128, dsp.begin());
    std::copy_n(f.begin() + 0x101C0, 64, extraRam.begin());
  }
};

struct AddressRange {
  int first;
  int last;  // inclusive
};

// The bytes the clearing rule governs: the echo region's bytes that the bulk sends (unless the
// stub was placed there), and the top 64 bytes when the region reaches beyond $FFC0.
inline std::vector<AddressRange> clearableBytes(const PreparedImage& p) {
  std::vector<AddressRange> out;
  if (p.StubAddress != p.EchoStart) {
    const int first = std::max(p.EchoStart, 0x0100);
    const int last = std::min(p.EchoStart + p.EchoSize - 1, 0xFFBF);
    if (first <= last) out.push_back({first, last});
  }
  if (p.EchoStart + p.EchoSize > 0xFFC0) out.push_back({0xFFC0, 0xFFFF});
  return out;
}

// Whether the option clears the echo region of a file with this FLG.
inline bool optionClears(EchoClear mode, std::uint8_t fileFlg) {
  return mode == EchoClear::Yes || (mode == EchoClear::Auto && (fileFlg & 0x20) == 0);
}

// A load on the virtual APU. The clock moves a little on every read, so any bounded wait ends
// without real waiting.
struct VirtualLoad {
  player::VirtualApuPort port;
  HeadlessHost host;
  MainState state;
  FakeClock clock{0.0, 1e-5};
  Loader loader{port, host, host, state, clock};

  explicit VirtualLoad(EchoClear mode, bool fast = false, bool verify = false) {
    state.EchoClearMode = mode;
    state.uploadMode = fast ? UploadMode::Fast : UploadMode::Boot;
    state.verifyUpload = verify;
  }

  // The report of the last load, or empty when it succeeded.
  std::string report() const { return host.messages.empty() ? "" : host.messages.back().text; }
};

// Runs the APU from wherever the stub is to the song's first instruction, for at most cycles;
// true when it got there.
inline bool runToSong(emu::Apu& apu, int stubAddress, std::uint64_t cycles = 100000) {
  const auto reti = static_cast<std::uint16_t>(stubAddress + kStubReti);
  bool retiReached = false;
  return apu.runUntil(
      [&](const emu::Apu& a) {
        if (retiReached) return true;
        retiReached = a.regs().pc == reti;
        return false;
      },
      cycles);
}

// A faulty port's stall: the APU runs on for cycles; should the stub return into the song
// meanwhile, the state at the song's first instruction is given, since the song has moved on from
// it by the time the load ends.
inline std::optional<emu::ApuState> stallCatchingSongStart(emu::Apu& apu, int stubAddress,
                                                           std::uint64_t cycles) {
  const std::uint64_t end = apu.cycles() + cycles;
  std::optional<emu::ApuState> songStart;
  if (runToSong(apu, stubAddress, cycles)) songStart = emu::captureState(apu);
  if (apu.cycles() < end) apu.run(end - apu.cycles());
  return songStart;
}

// Every difference between the resumed state and the recorded snapshot that the upload does not
// explain, one line each; empty when the resume is exact.
inline std::vector<std::string> unexplainedDifferences(const RecordedSnapshot& file,
                                                       const PreparedImage& prepared,
                                                       const SpcImage& preparedImage,
                                                       const std::vector<AddressRange>& cleared, bool clears,
                                                       const emu::ApuState& s,
                                                       std::optional<int> verifierAt = std::nullopt) {
  std::vector<std::string> out;
  auto diff = [&](const std::string& what, unsigned got, unsigned want) {
    if (got == want) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s: $%X, snapshot $%X", what.c_str(), got, want);
    out.push_back(buf);
  };
  diff("PC", s.regs.pc, file.pc);
  diff("A", s.regs.a, file.a);
  diff("X", s.regs.x, file.x);
  diff("Y", s.regs.y, file.y);
  diff("PSW", s.regs.psw, file.psw);
  diff("SP", s.regs.sp, file.sp);

  const bool fromExtraRam = (file.ram[0xF1] & 0x80) != 0;
  const bool echoWrites = (file.dsp[0x6C] & 0x20) == 0;
  int echoWritten = 0;
  const int frame[3] = {0x100 + file.sp, 0x100 + ((file.sp - 1) & 0xFF), 0x100 + ((file.sp - 2) & 0xFF)};
  for (int a = 0; a < 0x10000; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "RAM $%04X", a);
    // What was sent to this address: the bytes under the boot ROM come from ExtraRAM when the
    // snapshot's CONTROL has the ROM enabled.
    unsigned want = a >= 0xFFC0 && fromExtraRam ? file.extraRam[a - 0xFFC0] : file.ram[a];
    // Allowed: the echo region bytes that the user's option zeroed.
    for (const auto& r : cleared)
      if (clears && a >= r.first && a <= r.last) want = 0;
    // Allowed: the boot stub itself, which the protocol must place somewhere in the song's RAM.
    if (a >= prepared.StubAddress && a < prepared.StubAddress + 77) want = preparedImage.RAM[a];
    // Allowed: the verifier of a verified upload, left in a free run of its own like the stub's.
    if (verifierAt && a >= *verifierAt && a < *verifierAt + kVerifierLength)
      want = verifierProgram(0x0002, 0x00EF, 255)[static_cast<std::size_t>(a - *verifierAt)];
    // Allowed: the song's return frame, pushed onto its stack for the stub's RETI (and popped);
    // the clearing leaves it even inside the echo region.
    if (a == frame[0] || a == frame[1] || a == frame[2]) want = preparedImage.RAM[a];
    // Allowed: the timer counters, cleared by the stub's reads and counting since.
    if (a >= 0xFD && a <= 0xFF) continue;
    // Allowed: registers the upload cannot restore: TEST ($F0) and the two plain registers
    // $F8/$F9 are never sent (the low block ends at $EF) and the stub does not set them; $F3 reads
    // the DSP register that $F2 selects, compared among the DSP registers below.
    if (a == 0xF0 || a == 0xF3 || a == 0xF8 || a == 0xF9) continue;
    // Allowed: CONTROL's port-clearing bits, which the stub leaves out (an action the snapshot's
    // port values already show; CONTROL reads 0).
    if (a == 0xF1) want &= ~0x30u;
    // Allowed: when the song lets the S-DSP write its echo buffer (FLG bit 5 clear), the samples it
    // produced between the stub's FLG write and the song's first instruction: a few cycles, at most
    // two samples of 4 bytes each, at the echo pointer.
    if (echoWrites && a >= prepared.EchoStart && a < prepared.EchoStart + prepared.EchoSize &&
        s.ram[a] != want && ++echoWritten <= 8)
      continue;
    diff(name, s.ram[a], want);
  }
  for (int r = 0; r < 128; ++r) {
    // Allowed: the status registers the S-DSP writes itself: ENVX and OUTX of each voice, and
    // ENDX, which the loader's write clears and the voices set again.
    if ((r & 0x0F) == 0x08 || (r & 0x0F) == 0x09 || r == 0x7C) continue;
    char name[16];
    std::snprintf(name, sizeof name, "DSP $%02X", r);
    diff(name, s.dsp[r], file.dsp[r]);
  }
  return out;
}

// After a successful load of path in mode into apu: runs on to the song's first instruction and
// checks the state there against the file.
inline void expectResumedAsRecorded(emu::Apu& apu, const std::filesystem::path& path, EchoClear mode,
                                    std::optional<std::vector<AddressRange>> cleared = std::nullopt,
                                    bool verified = false) {
  const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
  ASSERT_TRUE(info.prepared);
  ASSERT_TRUE(runToSong(apu, info.prepared->StubAddress)) << "the stub did not return into the song";
  const RecordedSnapshot file(path);
  const auto differences = unexplainedDifferences(
      file, *info.prepared, info.image, cleared.value_or(clearableBytes(*info.prepared)),
      optionClears(mode, file.dsp[0x6C]), emu::captureState(apu),
      verified ? verifierRunOf(info.image, *info.prepared) : std::nullopt);
  std::string shown;
  for (std::size_t i = 0; i < differences.size() && i < 20; ++i) shown += "\n  " + differences[i];
  EXPECT_TRUE(differences.empty()) << differences.size() << " unexplained differences:" << shown;
}

// Loads path in mode (by the fast upload when fast is set) and checks the state at the song's first
// instruction. Files the preparation refuses must be refused by the load in the same words.
inline void expectExactResume(const std::filesystem::path& path, EchoClear mode,
                              std::optional<std::vector<AddressRange>> cleared = std::nullopt,
                              bool fast = false, bool verify = false) {
  SCOPED_TRACE(path.filename().string() + ", echo clear mode " + std::string(echoClearName(mode)) +
               (fast ? ", fast upload" : "") + (verify ? ", verified" : ""));
  VirtualLoad load(mode, fast, verify);
  load.loader.LoadAPU(path.string());
  const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
  if (!info.prepared) {
    EXPECT_EQ(load.report(), std::to_string(info.error->number()) + " - " + info.error->description());
    return;
  }
  ASSERT_EQ(load.report(), "");
  expectResumedAsRecorded(load.port.apu(), path, mode, std::move(cleared), verify);
}

}  // namespace kantelo::testing
