// saveSnapshot and loadState: the APU's state in the SPC file layout, both ways.
#include "player/snapshot_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "spc/spc_layout.h"
#include "spc/tag_reader.h"
#include "support/platform.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

// Binary mode keeps Windows from translating line ends, which would shift every offset checked
// below. A file that cannot be opened comes back as an empty vector, not as an error.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An APU with something in every part of a snapshot.
void prepare(Apu& apu) {
  // a * 7 alone repeats every 256 bytes, so the page number is added to tell pages apart. At $1234
  // the sum is 0x7F6C + 0x12 = 0x7F7E, stored as 0x7E.
  for (std::size_t a = 0; a < 0x10000; ++a) apu.ram()[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
  apu.cpuWrite(0xFFC0, 0x11);  // under the boot ROM, which stays on
  apu.cpuWrite(0xFFFF, 0x22);
  // Each port gets different values for its two directions, so a snapshot that took the output
  // latch for the input shows up.
  for (int p = 0; p < 4; ++p) {
    apu.writePort(p, static_cast<std::uint8_t>(0xA0 + p));  // input: what the CPU reads
    apu.cpuWrite(static_cast<std::uint16_t>(0xF4 + p), static_cast<std::uint8_t>(0x50 + p));  // output
  }
  apu.cpuWrite(0xFA, 0x10);
  apu.cpuWrite(0xFB, 0x20);
  apu.cpuWrite(0xFC, 0x30);
  // Bits 4 and 5 stay clear: on the SPC700 setting them zeroes the input ports, and the values
  // written above would be lost.
  apu.cpuWrite(0xF1, 0x83);  // ROM on, timers 0 and 1 running
  apu.cpuWrite(0xF8, 0x5A);
  // Stops at $7E, so $7F is never written and the checks leave it out too.
  for (std::uint8_t r = 0; r < 0x7F; ++r) {
    apu.cpuWrite(0xF2, r);
    apu.cpuWrite(0xF3, static_cast<std::uint8_t>(r ^ 0x3C));
  }
  // The loop leaves $7E selected; $2C becomes the register that $F3 shows, with the value 0x2C ^
  // 0x3C = 0x10.
  apu.cpuWrite(0xF2, 0x2C);
  // Every register gets a different value, so two swapped in the file cannot pass.
  apu.regs() = Spc700Regs{.pc = 0x1234, .a = 1, .x = 2, .y = 3, .sp = 0xEE, .psw = 0x45};
}

TEST(Snapshot, FileHoldsHeaderRegistersTrueRamPortsTargetsDspAndExtraRam) {
  Apu apu;
  prepare(apu);
  const auto file = player::snapshotFile(captureState(apu));
  // 0x100 header + 0x10000 RAM + 0x80 S-DSP registers + 0x40 unused + 0x40 extra RAM = 0x10200
  // bytes.
  ASSERT_EQ(file.size(), 66048u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 33), "SNES-SPC700 Sound File Data v0.30");
  EXPECT_EQ(file[0x21], 26);
  EXPECT_EQ(file[0x22], 26);
  EXPECT_EQ(file[0x23], 27) << "no tags";
  EXPECT_EQ(file[0x24], 30);
  // The file's order is PC low byte first, then A, X, Y, PSW and SP, so 0x45 comes before 0xEE.
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 0x25, file.begin() + 0x2C),
            (std::vector<std::uint8_t>{0x34, 0x12, 1, 2, 3, 0x45, 0xEE}));
  EXPECT_TRUE(std::all_of(file.begin() + 0x2C, file.begin() + 0x100, [](auto b) { return b == 0; }));
  const auto ram = [&](std::size_t a) { return file[0x100 + a]; };
  EXPECT_EQ(ram(0x1234), static_cast<std::uint8_t>(0x1234 * 7 + 0x12));
  EXPECT_EQ(ram(0xFFC0), 0x11) << "the RAM under the ROM, not the ROM";
  EXPECT_EQ(ram(0xFFFF), 0x22);
  // The file has to hold what the CPU reads here, not the 0x50 + p it wrote to the same addresses.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(ram(0xF4 + p), 0xA0 + p) << "input port " << p;
  EXPECT_EQ(ram(0xFA), 0x10);
  EXPECT_EQ(ram(0xFB), 0x20);
  EXPECT_EQ(ram(0xFC), 0x30);
  EXPECT_EQ(ram(0xF1), 0x83);
  EXPECT_EQ(ram(0xF2), 0x2C);
  EXPECT_EQ(ram(0xF3), 0x2C ^ 0x3C);
  EXPECT_EQ(ram(0xF8), 0x5A);
  // The S-DSP's status registers (ENVX, OUTX, ENDX) hold what its voices put there, not what was written.
  for (std::size_t r = 0; r < 0x7F; ++r)
    if ((r & 0x0F) != 8 && (r & 0x0F) != 9 && r != 0x7C) {
      EXPECT_EQ(file[0x10100 + r], r ^ 0x3C) << r;
    }
  // The last 64 bytes of the file repeat the RAM at $FFC0-$FFFF, the part that the boot ROM hides.
  EXPECT_TRUE(std::equal(file.begin() + 0x101C0, file.end(), file.begin() + 0x100 + 0xFFC0));
}

TEST(Snapshot, SaveWritesTheFileAndReportsAPathItCannotWrite) {
  Apu apu;
  prepare(apu);
  const kantelo::testing::TempDir dir;
  player::saveSnapshot(apu, dir / "state.spc");
  // The APU does not run between the save and this second capture, so both describe the same
  // state.
  EXPECT_EQ(readFile(dir / "state.spc"), player::snapshotFile(captureState(apu)));
  try {
    // The parent directory was never created, so opening the file has to fail.
    player::saveSnapshot(apu, dir.path() / "missing" / "state.spc");
    ADD_FAILURE() << "no error";
  } catch (const KanteloError& e) {
    EXPECT_EQ(e.number(), kErrPathFileAccess);
  }
}

TEST(Snapshot, LoadStatePutsTheIoPageWhereTheHardwareHoldsIt) {
  Apu source;
  prepare(source);
  ApuState state = captureState(source);
  // The RAM image still has 0x11 at $FFC0, so 0x99 there after loading proves which of the two
  // copies was used.
  state.extraRam.fill(0x99);  // ROM on: the extra RAM is what lies under it
  Apu apu;
  loadState(apu, state);
  EXPECT_EQ(apu.regs().pc, 0x1234);
  EXPECT_EQ(apu.regs().sp, 0xEE);
  // ram() shows the memory itself, while peek() sees what the CPU would, here the boot ROM lying
  // over it.
  EXPECT_EQ(apu.ram()[0xFFC0], 0x99);
  EXPECT_EQ(apu.peek(0xFFC0), kBootRom[0]);
  EXPECT_EQ(apu.peek(0xF4), 0xA0);
  EXPECT_EQ(apu.peek(0xF7), 0xA3);
  EXPECT_EQ(apu.peek(0xF2), 0x2C);
  EXPECT_EQ(apu.peek(0xF8), 0x5A);
  EXPECT_TRUE(apu.timer(0).enabled);
  EXPECT_TRUE(apu.timer(1).enabled);
  EXPECT_FALSE(apu.timer(2).enabled);
  // Timer 2 is stopped, yet its target must be loaded as well, since a program may start it later.
  EXPECT_EQ(apu.timer(2).target, 0x30);
  EXPECT_EQ(apu.dspRegisters(), source.dspRegisters());
  // The source's output port held 0x50, but the snapshot keeps the inputs only, so the loaded
  // APU's output reads 0.
  EXPECT_EQ(apu.readPort(0), 0);

  // Loading into the same APU also shows that a second load switches off the ROM the first one
  // left on.
  state.ram[0xF1] = 0x00;  // ROM off: the snapshot's own RAM stays at $FFC0
  loadState(apu, state);
  EXPECT_EQ(apu.peek(0xFFC0), 0x11);
}

TEST(Snapshot, LoadedStateRunsFromTheRecordedPc) {
  ApuState state;
  // $0400: MOV A,$F4; INC A; MOV $F5,A; BRA $
  const std::uint8_t program[] = {0xE4, 0xF4, 0xBC, 0xC4, 0xF5, 0x2F, 0xFE};
  std::copy(std::begin(program), std::end(program), state.ram.begin() + 0x0400);
  state.ram[0xF4] = 0x41;
  state.regs = Spc700Regs{.pc = 0x0400, .a = 0, .x = 0, .y = 0, .sp = 0xEF, .psw = 0};
  Apu apu;
  apu.ram()[0x0200] = 0xFF;  // STOP: a halted CPU must wake for the new state
  apu.regs().pc = 0x0200;
  apu.run(10);
  loadState(apu, state);
  // The three instructions before the branch take 3 + 2 + 4 = 9 cycles, so 20 are enough for 0x41
  // to come in on port 0 and go out on port 1 as 0x42. The branch to itself then holds the CPU
  // there.
  apu.run(20);
  EXPECT_EQ(apu.readPort(1), 0x42);
}

TEST(Snapshot, CorpusFilesSurviveLoadAndSave) {
  KANTELO_REQUIRE_SHARED("corpus");
  int checked = 0;
  for (const auto& path : testing::corpusFiles()) {
    const auto bytes = readFile(path);
    // Files too short to hold the extra RAM are passed over, and so are unreadable ones, which
    // come back empty.
    if (bytes.size() < spc_layout::kSnapshotSize) continue;
    const ApuState state = player::stateFromSnapshot(bytes);
    Apu apu;
    loadState(apu, state);
    const auto saved = player::snapshotFile(captureState(apu));
    const std::string name = path.filename().string();
    EXPECT_TRUE(std::equal(saved.begin() + 0x25, saved.begin() + 0x2C, bytes.begin() + 0x25)) << name;
    for (std::size_t a = 0; a < 0x10000; ++a) {
      if (a == 0xF3 || (a >= 0xFD && a <= 0xFF)) continue;  // DSP data and counters are read, not stored
      if (a >= 0xFFC0 && (state.ram[0xF1] & 0x80)) {
        // With the ROM on, the file's extra RAM is loaded under it, so the saved RAM image may
        // differ here from the original's.
        ASSERT_EQ(saved[0x100 + a], state.extraRam[a - 0xFFC0]) << name << " at " << a;
      } else {
        ASSERT_EQ(saved[0x100 + a], bytes[0x100 + a]) << name << " at " << a;
      }
    }
    ++checked;
  }
  // Keeps the test from passing when nearly all files were skipped.
  EXPECT_GT(checked, 20);
}

// A state saved from a song keeps the song's tags in whichever form it has them (text or binary
// ID666, the extended tag, none at all), and the state itself stays as captured.
TEST(Snapshot, KeepsTheTagsOfTheSongItWasLoadedFrom) {
  KANTELO_REQUIRE_SHARED("corpus");
  for (const char* name : {"pyid666__snesgss_text_tag.spc", "pyid666__snesgss_binary_tag.spc",
                           "chipplayer__kdl3_mission_completed_xid6.spc", "libsfx__xmen_v020_notag.spc"}) {
    SCOPED_TRACE(name);
    const auto song = readFile(testing::corpusDir() / name);
    Apu apu;
    loadState(apu, player::stateFromSnapshot(song));
    // Moves the machine on, so the tags are joined to a state other than the one in the song's
    // file.
    apu.run(1000);
    const auto state = player::snapshotFile(captureState(apu));
    const auto saved = player::withTagsOf(state, song);

    ASSERT_GE(saved.size(), state.size());
    // The three ranges leave out just the tag mark at 0x23 and the tag area from 0x2E to 0xFF. An
    // extended tag follows the state's end, so saved may be longer.
    EXPECT_TRUE(std::equal(state.begin(), state.begin() + 0x23, saved.begin()));
    EXPECT_TRUE(std::equal(state.begin() + 0x24, state.begin() + 0x2E, saved.begin() + 0x24));
    EXPECT_TRUE(std::equal(state.begin() + 0x100, state.end(), saved.begin() + 0x100));
    EXPECT_EQ(saved[0x23], song[0x23]) << "the tag mark";
    const SpcFile from(song), to(saved);
    for (std::int16_t tag = 1; tag <= 3; ++tag) EXPECT_EQ(GetTag(to, tag), GetTag(from, tag)) << tag;
    const SongLength was = ReadSongLength(song), is = ReadSongLength(saved);
    EXPECT_EQ(is.lengthSource, was.lengthSource);
    EXPECT_EQ(is.lengthSeconds, was.lengthSeconds);
    EXPECT_EQ(is.fadeSeconds, was.fadeSeconds);
    EXPECT_EQ(ReadTrackNumber(saved), ReadTrackNumber(song));
  }
}

}  // namespace
}  // namespace kantelo::emu
