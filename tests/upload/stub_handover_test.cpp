// A load succeeds only when the boot stub handed over to the song: each of the four final port
// writes lost or changed on the way leaves the stub waiting, and the load says so within its bound
// instead of reporting success. Proven on the virtual APU.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "base/text_format.h"
#include "emu/apu.h"

#include "load_fixture.h"
#include "resume_check.h"
#include "support/forwarding_port.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

// The virtual APU behind a link that drops or changes one of the snapshot's port bytes: the writes
// that follow the last byte under the boot ROM are the jump (ports 3, 2, 1, 0) and then those four.
class FaultyLastWrites final : public ApuPortLibrary {
 public:
  explicit FaultyLastWrites(ApuPortLibrary& inner) : inner_(inner) {}
  std::int32_t ReadSPC700(std::int32_t p) override { return inner_.ReadSPC700(p); }
  void WriteSPC700(std::int32_t p, std::int32_t v) override {
    if (target >= 0 && topSent_ == 64 && ++afterTop_ == 5 + target) {
      if (drop) return;
      v ^= 0x01;
    }
    inner_.WriteSPC700(p, v);
  }
  void ResetAPU() override {
    topSent_ = afterTop_ = 0;
    inner_.ResetAPU();
  }
  void SetPort0(std::int32_t i) override { inner_.SetPort0(i); }
  std::int32_t Write16bytes(const Block16& b) override { return inner_.Write16bytes(b); }
  std::int32_t WriteSPC700_WP0I(std::int32_t p, std::int32_t v) override {
    ++topSent_;
    return inner_.WriteSPC700_WP0I(p, v);
  }

  int target = -1;  // which port byte, 0-3; -1 = none
  bool drop = false;

 private:
  ApuPortLibrary& inner_;
  int topSent_ = 0;
  int afterTop_ = 0;
};

TEST(StubHandover, ALostOrChangedPortByteFailsTheLoadAndTheNextOneResumes) {
  testing::TempDir dir;
  testing::SpcFields f;
  f.PCL = 0x00, f.PCH = 0x05, f.SP = 0xEF, f.PSW = 0x02;
  for (int a = 0x4000; a < 0x4100; ++a) f.RAM[a] = 0xFF;  // the stub goes to $40B3
  f.RAM[0xF1] = 0x01;
  // None of them is already on its port after the jump to $40B3 (ports 3-0: $40, $B3, 0, 1).
  f.RAM[0xF4] = 0x11, f.RAM[0xF5] = 0x22, f.RAM[0xF6] = 0x33, f.RAM[0xF7] = 0x44;
  f.DSP[0x6C] = 0x20;
  f.DSP[0x6D] = 0x80;
  f.DSP[0x7D] = 0x01;
  const auto path = dir / "ports.spc";
  f.write(path);

  for (bool drop : {true, false}) {
    for (int target = 0; target < 4; ++target) {
      SCOPED_TRACE((drop ? "port byte lost: " : "port byte changed: ") + std::to_string(target));
      player::VirtualApuPort apu;
      FaultyLastWrites link(apu);
      HeadlessHost host;
      MainState state;
      FakeClock clock(0.0, 1e-5);
      Loader loader(link, host, host, state, clock);
      link.target = target;
      link.drop = drop;
      loader.LoadAPU(path.string());
      ASSERT_EQ(host.messages.size(), 1u) << "reported success although the song never resumed";
      EXPECT_EQ(
          host.messages[0].text,
          "-2000000 - Error Loading SPC: the boot stub did not hand over to the song: port 0 still read "
          "$53 after 2 s");
      EXPECT_LT(clock.now(), 10.0);

      link.target = -1;
      host.messages.clear();
      loader.LoadAPU(path.string());
      ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
      testing::expectResumedAsRecorded(apu.apu(), path, state.EchoClearMode);
    }
  }
}

// The virtual APU behind a host that is held up for a tenth of a second right after the jump to
// the stub, as a busy PC is (and the real-time library, which then runs the APU for that time).
class HeldUpAfterTheJump final : public testing::ForwardingPort {
 public:
  explicit HeldUpAfterTheJump(player::VirtualApuPort& apu) : ForwardingPort(apu), apu_(apu) {}
  std::int32_t ReadSPC700(std::int32_t p) override {
    if (topSent_ == 64 && afterTop_ >= 4 && !stalled_) {
      stalled_ = true;
      apu_.apu().run(emu::kSpc700ClockHz / 10);
    }
    return ForwardingPort::ReadSPC700(p);
  }
  void WriteSPC700(std::int32_t p, std::int32_t v) override {
    if (topSent_ == 64) ++afterTop_;
    ForwardingPort::WriteSPC700(p, v);
  }
  std::int32_t WriteSPC700_WP0I(std::int32_t p, std::int32_t v) override {
    ++topSent_;
    return ForwardingPort::WriteSPC700_WP0I(p, v);
  }

 private:
  player::VirtualApuPort& apu_;
  int topSent_ = 0;
  int afterTop_ = 0;
  bool stalled_ = false;
};

// Loads path on apu through a host held up after the jump; the load's report, empty on success.
std::string loadHeldUp(player::VirtualApuPort& apu, const std::filesystem::path& path) {
  HeldUpAfterTheJump link(apu);
  HeadlessHost host;
  MainState state;
  FakeClock clock(0.0, 1e-5);
  Loader loader(link, host, host, state, clock);
  loader.LoadAPU(path.string());
  return host.messages.empty() ? "" : host.messages.back().text;
}

// The snapshot's CONTROL may hold the bits that clear the input ports. Were the stub to clear them
// again before it waits for the saved port values, ports that read 0 would already match, the
// stub would run on into the song, and a host held up for a moment would find the song's own port
// 0 instead of the stub's $53. So the stub waits for the host whatever CONTROL says.
TEST(StubHandover, TheStubWaitsForTheHostWhateverClearBitsTheSnapshotsControlHolds) {
  testing::TempDir dir;
  for (const std::uint8_t control : {0x01, 0x11, 0x21, 0x31, 0xB1}) {
    SCOPED_TRACE("CONTROL $" + hexText(control));
    testing::SpcFields f;
    f.PCL = 0x00, f.PCH = 0x05, f.SP = 0xEF, f.PSW = 0x02;
    // The song answers on port 0 at once: MOV $F4,#$99; BRA *.
    const std::uint8_t song[] = {0x8F, 0x99, 0xF4, 0x2F, 0xFE};
    std::copy(std::begin(song), std::end(song), f.RAM.begin() + 0x500);
    f.RAM[0xF1] = control;
    f.DSP[0x6C] = 0x20;
    f.DSP[0x6D] = 0x80;
    f.DSP[0x7D] = 0x01;
    const auto path = dir / "control.spc";
    f.write(path);

    player::VirtualApuPort apu;
    ASSERT_EQ(loadHeldUp(apu, path), "");
    testing::expectResumedAsRecorded(apu.apu(), path, MainState{}.EchoClearMode);
  }
}

// The same for the corpus, whose files hold every kind of CONTROL and saved port values.
TEST(StubHandover, EveryCorpusFileLoadsWhenTheHostIsHeldUpAfterTheJump) {
  KANTELO_REQUIRE_SHARED("corpus");
  for (const auto& file : testing::corpusFiles()) {
    SCOPED_TRACE(file.filename().string());
    if (!InspectSPCFile(file, kNoVolumeOverrides).prepared) continue;
    player::VirtualApuPort apu;
    EXPECT_EQ(loadHeldUp(apu, file), "");
  }
}

}  // namespace
}  // namespace kantelo
