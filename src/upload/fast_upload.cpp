// The fast upload of the RAM from $0100 to $FFFF: our fast loader (resources/fast_loader.asm,
// which tells the protocol from the APU's side) sent through the boot ROM and started at $0002,
// then 256 checked blocks of 255 bytes, three bytes a handshake, each sent again until its check
// value comes back right. Every wait is bounded in clock time and awaits a state the loader keeps
// until the host answers, so a host held up at any point, or slow on every call, is only slower.
#include <algorithm>
#include <array>
#include <cstddef>

#include "base/error.h"
#include "base/text_format.h"
#include "port/ipl_transfer.h"
#include "resources/resources.h"
#include "spc/prepare_image.h"
#include "spc/spc_image.h"
#include "upload/load_apu.h"

namespace kantelo {

namespace {

constexpr int kFastFirst = 0x0100;
constexpr int kBlockBytes = 255;
constexpr int kGroups = kBlockBytes / 3;  // group g carries bytes g, 85 + g and 170 + g
static_assert((0x10000 - kFastFirst) % kBlockBytes == 0, "the blocks end at $FFFF");
// Port 0 during the transfer: the group numbers 171-255 (the loader counts them in Y, which wraps
// to 0 at the block's end), the loader's report mark, and the host's answers to a report.
constexpr std::int32_t kFirstGroup = 256 - kGroups;
constexpr std::int32_t kReport = 0;
constexpr std::int32_t kNextBlock = 1;
constexpr std::int32_t kSameBlock = 2;
constexpr std::int32_t kEnd = 3;

// Port reads timed before an automatic choice.
constexpr int kTimedReads = 16;

std::string blockName(int first) {
  return "block $" + hexText(static_cast<unsigned>(first)) + "-$" +
         hexText(static_cast<unsigned>(first + kBlockBytes - 1));
}

}  // namespace

// Measured on the board model (the CLI's load --board A --upload fast, A from 0 to 10 us): the boot
// ROM's upload takes 1.61 s at every cost up to far beyond a board's, bound by the ROM's 25 cycles
// a byte; the fast one 0.94 s while a call costs up to about 4 us as timed here, then about 0.11 s
// more for each us. They meet between 8 and 10 us a call (the host's own share of a call counts
// as much as the board's).
const double Loader::kFastBreakEvenSeconds = 9e-6;

bool Loader::usesFastUpload(UploadMode mode) {
  if (mode != UploadMode::Auto) return mode == UploadMode::Fast;
  // Timed once the port library has started (its first call may set up a device) and the boot ROM
  // waits for the first byte: reads of port 0 change nothing there. Each read is timed alone and
  // the median taken, so a host held up once during the timing does not decide.
  std::array<double, kTimedReads> took{};
  for (double& t : took) {
    const double start = clock_.now();
    port_.ReadSPC700(0);
    t = clock_.now() - start;
  }
  std::nth_element(took.begin(), took.begin() + kTimedReads / 2, took.end());
  return took[kTimedReads / 2] < kFastBreakEvenSeconds;
}

void Loader::sendFastRam(SpcImage& image, const PreparedImage& prepared) {
  InitSPC700(port_, clock_);
  const auto loader = resource("FAST");
  for (std::size_t i = 0; i < loader.size(); ++i)
    if (!sendByte(port_, loader[i], static_cast<std::uint8_t>(i)))
      failInport(0, static_cast<std::uint8_t>(i),
                 "the boot ROM's echo of fast loader byte " + std::to_string(i));
  // The jump kick (ports 2 and 3 still hold $0002 from the opening), or, verifying, the loader's
  // bytes proven first and then the jump. The boot ROM's echo of the kick lasts only until the
  // loader's first report, which then stays: that is what is awaited.
  if (verifying_) {
    startFastLoaderVerified(prepared, loader);
  } else {
    port_.WriteSPC700(1, 0);
    port_.WriteSPC700(0, fastPathKickValue(static_cast<std::int32_t>(loader.size())));
  }
  awaitPort(port_, clock_, 0, kReport, "the fast loader's first report");

  std::array<std::uint8_t, kBlockBytes> chained{};
  for (int first = kFastFirst; first < 0x10000; first += kBlockBytes) {
    // In sending order, each byte XOR the chain value before it; before each group the chain moves
    // on by the group's number and 1, as the loader's ADC does.
    std::uint8_t chain = 0;
    for (int g = 0; g < kGroups; ++g) {
      chain = static_cast<std::uint8_t>(chain + kFirstGroup + g + 1);
      for (int stripe = 0; stripe < 3; ++stripe) {
        const std::uint8_t byte = sentByte(image, prepared, first + stripe * kGroups + g);
        chained[static_cast<std::size_t>(3 * g + stripe)] = byte ^ chain;
        chain = byte;
      }
    }
    sendFastBlock(first, chained, chain);
    view_.setProgress(first);
    view_.yield();
  }
  // The loader goes back to the boot ROM, whose $AA the low RAM's opening awaits.
  port_.WriteSPC700(0, kEnd);
}

void Loader::sendFastBlock(int first, std::span<const std::uint8_t> chained, std::uint8_t check) {
  const auto await = [&](std::int32_t value, const auto& what) {
    if (!awaitPortFor(port_, clock_, 0, value, kLoadWaitSeconds))
      failAwait(0, value, "the fast loader (" + what() + " of " + blockName(first) + ")", kLoadWaitSeconds);
  };
  for (int attempt = 1;; ++attempt) {
    const std::int32_t answer = attempt == 1 ? kNextBlock : kSameBlock;
    port_.WriteSPC700(0, answer);
    await(answer, [] { return std::string("the echo of the answer to its report"); });
    for (int g = 0; g < kGroups; ++g) {
      for (std::int32_t p = 1; p <= 3; ++p)
        port_.WriteSPC700(p, chained[static_cast<std::size_t>(3 * g + p - 1)]);
      const std::int32_t number = kFirstGroup + g;
      port_.WriteSPC700(0, number);
      // The last group's echo gives way to the report at once; the report stays.
      if (g + 1 < kGroups)
        await(number, [g] { return "the echo of group " + std::to_string(g); });
      else
        await(kReport, [] { return std::string("the report after the last group"); });
    }
    state_.TransferCounter += kBlockBytes;
    if (port_.ReadSPC700(1) == check) return;
    if (attempt == kFastBlockTries)
      throw KanteloError(kErrLoad, "Error Loading SPC: the fast upload's " + blockName(first) +
                                       " came with a wrong check value " + std::to_string(kFastBlockTries) +
                                       " times");
  }
}

}  // namespace kantelo
