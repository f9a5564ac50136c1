// The opt-in fast upload: its loader's listing, and a link that corrupts what it carries.
#include <gtest/gtest.h>

#include <functional>

#include "port/ipl_protocol.h"
#include "resources/resources.h"
#include "resume_check.h"
#include "support/listing.h"
#include "support/shared_data.h"

namespace kantelo {
namespace {

TEST(FastLoaderListing, BytesMatchTheListingAndTheLowRamCoversThem) {
  const testing::Listing listing = testing::readListing("resources/fast_loader.asm");
  ASSERT_FALSE(listing.lines.empty());
  EXPECT_EQ(listing.lines.front().address, 0x0002) << "where InitSPC700 opens the transfer";
  const auto embedded = resource("FAST");
  EXPECT_EQ(listing.bytes(), std::vector<std::uint8_t>(embedded.begin(), embedded.end()));
  EXPECT_TRUE(testing::expectInstructionsAsWritten(listing).empty());
  // The low RAM that the boot ROM sends afterwards ($0002-$00EF) overwrites all of it.
  EXPECT_LE(0x0002 + embedded.size(), 0x00F0u);
  // The boot ROM's kick after it must not read as an answer (1-3) to the loader's first report.
  EXPECT_GE((embedded.size() + 1) % 256, 4u);
}

// A link between the host and the virtual APU that flips bit 4 of chosen data bytes of the fast
// upload: the writes to port 3 while the fast loader runs (its code is in page 0), counted from 1.
class FlakyLink final : public ApuPortLibrary {
 public:
  explicit FlakyLink(player::VirtualApuPort& apu) : apu_(apu) {}

  std::function<bool(int)> corrupts = [](int) { return false; };
  int againAnswers = 0;  // "this block again", as the host wrote it to port 0

  std::int32_t ReadSPC700(std::int32_t port) override { return apu_.ReadSPC700(port); }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    const bool inFastLoader = apu_.apu().regs().pc < 0x00F0;
    if (inFastLoader && port == 3) {
      groupsSeen_ = true;
      if (corrupts(++port3Writes_)) value ^= 0x10;
    }
    if (groupsSeen_ && inFastLoader && port == 0 && value == 2) ++againAnswers;
    apu_.WriteSPC700(port, value);
  }
  void ResetAPU() override { apu_.ResetAPU(); }
  void SetPort0(std::int32_t index) override { apu_.SetPort0(index); }
  std::int32_t Write16bytes(const Block16& bytes) override { return apu_.Write16bytes(bytes); }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    return apu_.WriteSPC700_WP0I(port, value);
  }

 private:
  player::VirtualApuPort& apu_;
  int port3Writes_ = 0;
  bool groupsSeen_ = false;
};

struct FlakyLoad {
  player::VirtualApuPort apu;
  FlakyLink link{apu};
  HeadlessHost host;
  MainState state;
  FakeClock clock{0.0, 1e-5};
  Loader loader{link, host, host, state, clock};

  FlakyLoad() {
    state.EchoClearMode = EchoClear::Auto;
    state.uploadMode = UploadMode::Fast;
  }
  std::string report() const { return host.messages.empty() ? "" : host.messages.back().text; }
};

constexpr const char* kSong = "libsfx__chrono_trigger_robo.spc";
constexpr int kGroupsPerBlock = 85;

// One flipped bit in the group 40 of the block at $0100 + 255 * 10: the block's check value comes
// back wrong, the block goes again, and the song resumes as recorded.
TEST(FastUpload, AFlippedBitIsDetectedAndTheBlockSentAgain) {
  KANTELO_REQUIRE_SHARED("corpus");
  FlakyLoad load;
  load.link.corrupts = [](int write) { return write == 10 * kGroupsPerBlock + 41; };
  load.loader.LoadAPU((testing::corpusDir() / kSong).string());
  ASSERT_EQ(load.report(), "");
  EXPECT_EQ(load.link.againAnswers, 1);
  testing::expectResumedAsRecorded(load.apu.apu(), testing::corpusDir() / kSong, EchoClear::Auto);
}

// The same bit flipped in two groups of one block: a plain XOR of what came cancels the two out,
// so ten groups would be stored wrong under a right check value. The chain's steps between the
// groups keep them apart: the block goes again.
TEST(FastUpload, TwoFlipsOfOneBitInABlockAreDetected) {
  KANTELO_REQUIRE_SHARED("corpus");
  FlakyLoad load;
  load.link.corrupts = [](int write) {
    return write == 10 * kGroupsPerBlock + 11 || write == 10 * kGroupsPerBlock + 21;
  };
  load.loader.LoadAPU((testing::corpusDir() / kSong).string());
  ASSERT_EQ(load.report(), "");
  EXPECT_EQ(load.link.againAnswers, 1);
  testing::expectResumedAsRecorded(load.apu.apu(), testing::corpusDir() / kSong, EchoClear::Auto);
}

// A link that spoils every try of a block: the load gives up after its tries and says which block.
TEST(FastUpload, ABlockThatNeverComesRightEndsTheLoadAfterItsTries) {
  KANTELO_REQUIRE_SHARED("corpus");
  FlakyLoad load;
  load.link.corrupts = [](int write) { return write > 3 * kGroupsPerBlock; };
  load.loader.LoadAPU((testing::corpusDir() / kSong).string());
  EXPECT_EQ(load.report(),
            "-2000000 - Error Loading SPC: the fast upload's block $3FD-$4FB came with a wrong "
            "check value 4 times");
  EXPECT_EQ(load.link.againAnswers, Loader::kFastBlockTries - 1);
  EXPECT_TRUE(load.host.buttonsEnabled);
}

}  // namespace
}  // namespace kantelo
