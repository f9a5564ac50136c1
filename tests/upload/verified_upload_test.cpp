// The verified upload: the verifier's listing and sum, faults the boot ROM's and the fast loader's
// handshakes cannot see repaired before the song starts, and the load's words when the verifier
// does not answer or RAM stays wrong.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "load_fixture.h"
#include "resources/resources.h"
#include "resume_check.h"
#include "support/forwarding_port.h"
#include "support/listing.h"
#include "support/shared_data.h"
#include "upload/verifier_program.h"

namespace kantelo {
namespace {

TEST(VerifierListing, BytesMatchAndThePatchedOperandsAreWhereTheHostPutsThem) {
  const testing::Listing listing = testing::readListing("resources/verifier.asm");
  const auto embedded = resource("VERIFY");
  EXPECT_EQ(listing.bytes(), std::vector<std::uint8_t>(embedded.begin(), embedded.end()));
  EXPECT_EQ(embedded.size(), static_cast<std::size_t>(kVerifierLength));
  const auto named = testing::expectInstructionsAsWritten(listing);
  ASSERT_EQ(named.size(), 4u);
  // The fast loader's bytes $0002-$00B9 alone: base $FFBA, Y from $48, one report.
  const auto program = verifierProgram(0x0002, 0x00B9, 0);
  EXPECT_EQ(program[static_cast<std::size_t>(named.at("low"))], 0xBA);
  EXPECT_EQ(program[static_cast<std::size_t>(named.at("high"))], 0xFF);
  EXPECT_EQ(program[static_cast<std::size_t>(named.at("start"))], 0x48);
  EXPECT_EQ(program[static_cast<std::size_t>(named.at("count"))], 0xFF);
}

// What the listing claims for the sum: any one byte changed changes it, and so do two unequal
// bytes swapped unless their distance is a multiple of 3.
TEST(VerifierSum, EveryChangedByteAndMostSwapsShow) {
  std::vector<std::uint8_t> page(256);
  for (int i = 0; i < 256; ++i) page[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::int32_t sum = verifierSum(page);
  for (std::size_t i = 0; i < page.size(); ++i)
    for (int change = 1; change < 256; ++change) {
      auto changed = page;
      changed[i] ^= static_cast<std::uint8_t>(change);
      ASSERT_NE(verifierSum(changed), sum) << "byte " << i << " XOR " << change;
    }
  for (std::size_t i = 0; i < page.size(); ++i)
    for (std::size_t j = i + 1; j < page.size(); ++j) {
      if ((j - i) % 3 == 0) continue;
      auto swapped = page;
      std::swap(swapped[i], swapped[j]);
      ASSERT_NE(verifierSum(swapped), sum) << "bytes " << i << " and " << j << " swapped";
    }
}

// The virtual APU behind a link that does one thing wrong, once: at the n-th call that `matches`.
class OneFault final : public testing::ForwardingPort {
 public:
  enum class Kind { FlipWrite, DropWrite, FlipBlockByte, EarlyEcho, FlipEveryPort1Read, DropAck };
  OneFault(player::VirtualApuPort& apu, Kind kind, int n, std::function<bool(int port)> matches)
      : ForwardingPort(apu), apu_(apu), kind_(kind), n_(n), matches_(std::move(matches)) {}

  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    if (port == 0) lastPort0_ = value;
    // The host's "end" to the fast loader: the low RAM follows through the boot ROM.
    if (port == 0 && value == 3 && inFastLoader()) fastEnded_ = true;
    if ((kind_ == Kind::FlipWrite || kind_ == Kind::DropWrite) && hit(port)) {
      if (kind_ == Kind::DropWrite) return;
      value ^= 0x10;
    }
    if (kind_ == Kind::DropAck && port == 0 && value == 0x30 && inVerifier()) return;
    ForwardingPort::WriteSPC700(port, value);
  }
  std::int32_t ReadSPC700(std::int32_t port) override {
    if (kind_ == Kind::EarlyEcho && hit(port)) return lastPort0_;
    const std::int32_t v = ForwardingPort::ReadSPC700(port);
    if (kind_ == Kind::FlipEveryPort1Read && port == 1) return v ^ 1;
    return v;
  }
  std::int32_t Write16bytes(const Block16& bytes) override {
    Block16 b = bytes;
    if (kind_ == Kind::FlipBlockByte && hit(-1)) b[5] ^= 0x04;
    return ForwardingPort::Write16bytes(b);
  }
  bool hit(int port) {
    if (done_ || !matches_(port)) return false;
    done_ = ++seen_ == n_;
    return done_;
  }
  bool hitOnce() const { return done_; }
  std::uint16_t pc() const { return apu_.apu().regs().pc; }
  bool inVerifier() const { return pc() >= 0x0100 && pc() < 0xFFC0; }
  bool inFastLoader() const { return pc() < 0x00F0; }
  bool fastEnded() const { return fastEnded_; }

 private:
  player::VirtualApuPort& apu_;
  Kind kind_;
  int n_;
  std::function<bool(int)> matches_;
  int seen_ = 0;
  bool done_ = false;
  std::int32_t lastPort0_ = 0;
  bool fastEnded_ = false;
};

struct FaultCase {
  const char* name;
  bool fast;
  OneFault::Kind kind;
  int n;
  // Which calls count towards n, given the port (-1 for a 16-byte block) and the link.
  std::function<bool(int port, const OneFault& link)> matches;
  // Whether the plain upload reports success over it: the fault is one the handshakes cannot see.
  bool unseenWithoutVerifier;
};

// Port-1 writes count from the opening's 1: the DSP loader's 16 bytes, the jump's 0, the 128 DSP
// registers (19-146), then the next opening's 1 and the low RAM's bytes, or the fast loader's.
const FaultCase kFaultCases[] = {
    {"a DSP register changed", false, OneFault::Kind::FlipWrite, 62,
     [](int p, const OneFault&) { return p == 1; }, true},
    {"a low RAM byte changed", false, OneFault::Kind::FlipWrite, 200,
     [](int p, const OneFault&) { return p == 1; }, true},
    {"a bulk byte changed", false, OneFault::Kind::FlipBlockByte, 1234,
     [](int p, const OneFault&) { return p == -1; }, true},
    {"a fast loader byte lost", true, OneFault::Kind::DropWrite, 161,
     [](int p, const OneFault&) { return p == 1; }, false},
    {"a fast group's byte changed", true, OneFault::Kind::FlipWrite, 3000,
     [](int p, const OneFault& l) { return p == 2 && l.inFastLoader(); }, false},
    {"a fast group's echo seen early", true, OneFault::Kind::EarlyEcho, 5000,
     [](int p, const OneFault& l) { return p == 0 && l.inFastLoader(); }, false},
    {"the fast upload's low RAM byte changed", true, OneFault::Kind::FlipWrite, 100,
     [](int p, const OneFault& l) { return p == 1 && l.fastEnded(); }, true},
};

struct FaultLoad {
  player::VirtualApuPort apu;
  OneFault link;
  HeadlessHost host;
  MainState state;
  FakeClock clock{0.0, 1e-5};
  Loader loader{link, host, host, state, clock};

  FaultLoad(const FaultCase& c, bool verify)
      : link(apu, c.kind, c.n, [this, m = c.matches](int port) { return m(port, link); }) {
    state.EchoClearMode = EchoClear::Auto;
    state.uploadMode = c.fast ? UploadMode::Fast : UploadMode::Boot;
    state.verifyUpload = verify;
  }
  std::string load(const std::filesystem::path& path) {
    loader.LoadAPU(path.string());
    return host.messages.empty() ? "" : host.messages.back().text;
  }
};

TEST(VerifiedUpload, RepairsWhatTheHandshakesCannotSee) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto path = testing::corpusDir() / "peterlemon__twinkle.spc";
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    {
      FaultLoad plain(c, false);
      const std::string report = plain.load(path);
      ASSERT_TRUE(plain.link.hitOnce()) << "the fault never happened";
      if (c.unseenWithoutVerifier) {
        ASSERT_EQ(report, "") << "a fault the plain upload sees is no test of the verifier";
        const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
        ASSERT_TRUE(testing::runToSong(plain.apu.apu(), info.prepared->StubAddress));
        const testing::RecordedSnapshot file(path);
        EXPECT_FALSE(testing::unexplainedDifferences(file, *info.prepared, info.image,
                                                     testing::clearableBytes(*info.prepared),
                                                     testing::optionClears(EchoClear::Auto, file.dsp[0x6C]),
                                                     emu::captureState(plain.apu.apu()))
                         .empty())
            << "the plain upload resumed exactly all the same";
      }
    }
    FaultLoad verified(c, true);
    ASSERT_EQ(verified.load(path), "");
    EXPECT_TRUE(verified.link.hitOnce());
    testing::expectResumedAsRecorded(verified.apu.apu(), path, EchoClear::Auto, std::nullopt, true);
  }
}

// A song with room for the stub alone: the verifier runs in the stub's place, whose bytes then go
// back.
TEST(VerifiedUpload, TakesTheStubsPlaceWhenThereIsNoOtherRoom) {
  testing::SpcFields f;
  f.PCL = 0x00, f.PCH = 0x05, f.SP = 0xEF;
  for (int a = 0; a < 0x10000; ++a)
    f.RAM[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
  for (int a = 0x4000; a < 0x4000 + kStubLength; ++a) f.RAM[static_cast<std::size_t>(a)] = 0xFF;
  f.RAM[0xF1] = 0x01;
  f.DSP[0x6C] = 0x20;  // FLG: echo writes off, so the echo buffer keeps the song's bytes
  f.DSP[0x6D] = 0x80;
  f.DSP[0x7D] = 0x01;
  testing::TempDir dir;
  const auto path = dir / "crowded.spc";
  f.write(path);
  const SpcInfo info = InspectSPCFile(path, kNoVolumeOverrides);
  ASSERT_TRUE(info.prepared);
  ASSERT_EQ(info.prepared->StubAddress, 0x4000);
  ASSERT_FALSE(verifierRunOf(info.image, *info.prepared));
  for (bool fast : {false, true}) testing::expectExactResume(path, EchoClear::Auto, std::nullopt, fast, true);
}

TEST(VerifiedUpload, NamesWhatStaysWrongAndWhatDidNotAnswer) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto path = testing::corpusDir() / "peterlemon__twinkle.spc";
  auto never = [](int, const OneFault&) { return false; };
  {
    // Every sum and register read back one off: each run finds everything wrong.
    FaultLoad load({"", false, OneFault::Kind::FlipEveryPort1Read, 0, never, false}, true);
    EXPECT_EQ(
        load.load(path),
        "-2000000 - Error Loading SPC: the verifier still found $2-$EF, $100-$1FF, $200-$2FF, $300-$3FF "
        "and 252 more pages, the DSP registers other than sent after 4 runs");
  }
  // The host's answer $30 to the verifier lost, which then waits for it for good: after the whole
  // RAM, to its report on $3000-$30FF; in the fast upload first when it proves the loader, to its
  // read-back of DSP register $30.
  for (bool fast : {false, true}) {
    FaultLoad load({"", fast, OneFault::Kind::DropAck, 0, never, false}, true);
    EXPECT_EQ(load.load(path), std::string("-2000000 - Error Loading SPC: the verifier's ") +
                                   (fast ? "read-back of DSP register $31" : "report on $3100-$31FF") +
                                   " did not answer: port 0 never read $31 within 2 s");
  }
}

}  // namespace
}  // namespace kantelo
