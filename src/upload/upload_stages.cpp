// The stages of a load that talk to the APU through the boot ROM, the DSP loader and the stub.
#include <cstddef>

#include "base/error.h"
#include "base/text_format.h"
#include "port/ipl_protocol.h"
#include "port/ipl_transfer.h"
#include "spc/boot_stub.h"
#include "spc/prepare_image.h"
#include "spc/spc_image.h"
#include "upload/load_apu.h"

namespace kantelo {

namespace {

// The boot ROM's ready mark (the boot stub's is kStubReady).
constexpr std::int32_t kIplReady = ipl::kReadyPort0;

// The low RAM block: $0000-$0001 hold the boot ROM's pointer and $00F0-$00FF are I/O registers.
constexpr int kLowFirst = 0x0002;
constexpr int kLowLast = 0x00EF;
// The fast path's block, in 16-byte calls up to the last one below the boot ROM.
constexpr int kBulkFirst = 0x0100;
constexpr int kBulkLast = 0xFFB0;
// The bytes under the boot ROM, sent one at a time.
constexpr int kTopFirst = 0xFFC0;
constexpr int kTopEnd = 0x10000;

bool inEchoRegion(const PreparedImage& p, int address) {
  return p.EchoStart <= address && address < p.EchoStart + p.EchoSize;
}

// Whether address holds the song's return frame that the preparation pushed onto its stack (page 1,
// wrapping within it). The stub's RETI pops it, so the clearing leaves it alone even where the echo
// region covers the stack: zeroing it would resume the song at $0000.
bool inReturnFrame(const SpcImage& image, int address) {
  for (int below = 0; below < 3; ++below)
    if (address == 0x100 + static_cast<std::uint8_t>(image.SP - below)) return true;
  return false;
}

}  // namespace

void Loader::failLoad() {
  throw KanteloError(kErrLoad, "Error Loading SPC");
}

bool Loader::clearsEchoByte(std::uint8_t fileFlg) const {
  return echoClearApplies(state_.EchoClearMode, fileFlg);
}

void Loader::sendDspRegisters(const PreparedImage& prepared) {
  for (std::size_t i = 0; i < prepared.DspLoader.size(); ++i)
    sendByteAwaitingEcho(port_, clock_, prepared.DspLoader[i], static_cast<std::uint8_t>(i));
  if (!kickJump(port_)) failLoad();
  for (std::size_t r = 0; r < state_.DSPRegs.size(); ++r) {
    // A missed echo is harmless once the loader has gone back to the boot ROM's ready loop.
    if (!sendByte(port_, state_.DSPRegs[r], static_cast<std::uint8_t>(r)) && port_.ReadSPC700(0) != kIplReady)
      failLoad();
  }
  if (!waitInport(port_, 0, kIplReady, kWaitInportLimit)) failLoad();
}

std::uint8_t Loader::sentByte(SpcImage& image, const PreparedImage& prepared, int address) const {
  const std::uint8_t fileFlg = prepared.BootStub[kStubFileFlg];
  if (address < kTopFirst) {
    // Cleared byte by byte: an echo region of 4 bytes (EDL 0) ends inside a 16-byte block, and the
    // rest of that block is the song's own data. A stub placed in the echo buffer must arrive
    // intact, so the bulk then clears nothing.
    const bool stubInEcho = prepared.StubAddress == prepared.EchoStart;
    std::uint8_t& byte = image.RAM[static_cast<std::size_t>(address)];
    if (!stubInEcho && inEchoRegion(prepared, address) && !inReturnFrame(image, address) &&
        clearsEchoByte(fileFlg))
      byte = 0;
    return byte;
  }
  // With CONTROL bit 7 set the song sees the boot ROM there, and the RAM under it is ExtraRAM.
  const bool fromExtraRam = (image.RAM[0xF1] & 0x80) != 0;
  const bool reachesTop = prepared.EchoStart + prepared.EchoSize > kTopFirst;
  std::uint8_t& byte = fromExtraRam ? image.ExtraRAM[static_cast<std::size_t>(address - kTopFirst)]
                                    : image.RAM[static_cast<std::size_t>(address)];
  if (reachesTop && clearsEchoByte(fileFlg)) byte = 0;
  return byte;
}

void Loader::sendLowRam(const SpcImage& image) {
  InitSPC700(port_, clock_);
  for (int a = kLowFirst; a <= kLowLast; ++a) {
    if (!sendByte(port_, image.RAM[a], static_cast<std::uint8_t>(a - kLowFirst))) failLoad();
    view_.setProgress(a);
  }
}

void Loader::sendBulk(SpcImage& image, const PreparedImage& prepared) {
  if (!kickFurtherBlock(port_, kBulkFirst)) failLoad();
  port_.SetPort0(0);
  for (int a = kBulkFirst; a <= kBulkLast; a += 16) {
    Block16 block;
    for (std::size_t k = 0; k < block.size(); ++k)
      block[k] = sentByte(image, prepared, a + static_cast<int>(k));
    if (port_.Write16bytes(block) > 0) failLoad();
    if (a % 256 == 0) {
      view_.setProgress(a);
      view_.yield();
      state_.TransferCounter += 256;
    }
  }
}

void Loader::sendTop(SpcImage& image, const PreparedImage& prepared) {
  for (int a = kTopFirst; a < kTopEnd; ++a)
    if (port_.WriteSPC700_WP0I(1, sentByte(image, prepared, a)) == 1) failLoad();
  // The boot ROM echoes the index of each byte it stores, so port 0 now shows the last one's. A
  // library that reported a block or a byte as sent without sending it leaves the ROM behind, and
  // everything after it stored lower in RAM: the stub may still hand over, to a song that is not
  // the file's. One read tells.
  constexpr std::int32_t kLastIndex = (kTopEnd - kBulkFirst - 1) & 0xFF;
  const std::int32_t shown = port_.ReadSPC700(0);
  if (shown != kLastIndex)
    throw KanteloError(kErrLoad, "Error Loading SPC: the boot ROM did not store every byte: port 0 read $" +
                                     hexText(static_cast<unsigned>(shown)) + " after the last one, not $" +
                                     hexText(static_cast<unsigned>(kLastIndex)));
}

void Loader::startStub(const SpcImage& image, const PreparedImage& prepared, std::int32_t lastBlockBytes) {
  fastPathJump(port_, static_cast<std::uint16_t>(prepared.StubAddress), lastBlockBytes);
  handOverToSong(image);
}

void Loader::handOverToSong(const SpcImage& image) {
  if (!waitInport(port_, 0, kStubReady, kWaitInportLimit)) failLoad();
  for (std::int32_t p = 0; p < 4; ++p) port_.WriteSPC700(p, image.RAM[0xF4 + p]);
  // The stub shows its hand-over mark once it has seen all four; a port byte lost or changed on the
  // way leaves it waiting, showing kStubReady.
  const double start = clock_.now();
  while (port_.ReadSPC700(0) == kStubReady) {
    if (clock_.now() - start > kLoadWaitSeconds)
      throw KanteloError(kErrLoad,
                         "Error Loading SPC: the boot stub did not hand over to the song: port 0 "
                         "still read $53 after " +
                             singleText(static_cast<float>(kLoadWaitSeconds)) + " s");
  }
}

}  // namespace kantelo
