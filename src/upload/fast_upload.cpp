// The opt-in fast upload of the RAM from $0100 to $FFFF: our fast loader (resources/fast_loader.asm,
// which tells the protocol from the APU's side) sent through the boot ROM and started at $0002,
// then 256 checked blocks of 255 bytes, three bytes a handshake, each sent again until its check
// value comes back right.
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

}  // namespace

void Loader::sendFastRam(SpcImage& image, const PreparedImage& prepared) {
  InitSPC700(port_, clock_);
  const auto loader = resource("FAST");
  for (std::size_t i = 0; i < loader.size(); ++i)
    if (!sendByte(port_, loader[i], static_cast<std::uint8_t>(i))) failLoad();
  // Ports 2 and 3 still hold $0002 from the opening.
  if (verifying_)
    startFastLoaderVerified(prepared, loader);
  else if (!kickJump(port_))
    failLoad();
  if (!waitInport(port_, 0, kReport, kWaitInportLimit)) failLoad();

  std::array<std::uint8_t, kBlockBytes> chained{};
  for (int first = kFastFirst; first < 0x10000; first += kBlockBytes) {
    // In sending order, each byte XOR the one before it: the loader stores the running XOR, so at
    // the end it holds the last byte sent, the block's byte 254.
    std::uint8_t before = 0;
    for (int g = 0; g < kGroups; ++g)
      for (int stripe = 0; stripe < 3; ++stripe) {
        const std::uint8_t byte = sentByte(image, prepared, first + stripe * kGroups + g);
        chained[static_cast<std::size_t>(3 * g + stripe)] = byte ^ before;
        before = byte;
      }
    sendFastBlock(first, chained, before);
    view_.setProgress(first);
    view_.yield();
  }
  // The loader goes back to the boot ROM, whose $AA the low RAM's opening awaits.
  port_.WriteSPC700(0, kEnd);
}

void Loader::sendFastBlock(int first, std::span<const std::uint8_t> chained, std::uint8_t check) {
  for (int attempt = 1;; ++attempt) {
    const std::int32_t answer = attempt == 1 ? kNextBlock : kSameBlock;
    port_.WriteSPC700(0, answer);
    if (!waitInport(port_, 0, static_cast<std::int16_t>(answer), kWaitInportLimit)) failLoad();
    for (int g = 0; g < kGroups; ++g) {
      for (std::int32_t p = 1; p <= 3; ++p)
        port_.WriteSPC700(p, chained[static_cast<std::size_t>(3 * g + p - 1)]);
      const std::int32_t number = kFirstGroup + g;
      port_.WriteSPC700(0, number);
      if (!waitInport(port_, 0, static_cast<std::int16_t>(number), kWaitInportLimit)) failLoad();
    }
    state_.TransferCounter += kBlockBytes;
    if (!waitInport(port_, 0, kReport, kWaitInportLimit)) failLoad();
    if (port_.ReadSPC700(1) == check) return;
    if (attempt == kFastBlockTries)
      throw KanteloError(
          kErrLoad, "Error Loading SPC: the fast upload's block $" + hexText(static_cast<unsigned>(first)) +
                        "-$" + hexText(static_cast<unsigned>(first + kBlockBytes - 1)) +
                        " came with a wrong check value " + std::to_string(kFastBlockTries) + " times");
  }
}

}  // namespace kantelo
