// The stages of a load that talk to the APU through the boot ROM, the DSP loader and the stub.
#include <cstddef>
#include <string>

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

// Whether address holds the song's return frame that the preparation pushed onto its stack (page 1,
// wrapping within it). The stub's RETI pops it, so the clearing leaves it alone even where the echo
// region covers the stack: zeroing it would resume the song at $0000.
bool inReturnFrame(const SpcImage& image, int address) {
  for (int below = 0; below < 3; ++below)
    if (address == 0x100 + static_cast<std::uint8_t>(image.SP - below)) return true;
  return false;
}

}  // namespace

bool Loader::clearsEchoByte(std::uint8_t fileFlg) const {
  return echoClearApplies(state_.EchoClearMode, fileFlg);
}

void Loader::sendDspRegisters(const PreparedImage& prepared) {
  for (std::size_t i = 0; i < prepared.DspLoader.size(); ++i)
    sendByteAwaitingEcho(port_, clock_, prepared.DspLoader[i], static_cast<std::uint8_t>(i));
  if (const KickEcho kick = kickJump(port_); !kick)
    failInport(0, kick.value, "the boot ROM's echo of the kick that starts the DSP loader");
  for (std::size_t r = 0; r < state_.DSPRegs.size(); ++r) {
    // A missed echo is harmless once the loader has gone back to the boot ROM's ready loop.
    const auto index = static_cast<std::uint8_t>(r);
    if (!sendByte(port_, state_.DSPRegs[r], index) && port_.ReadSPC700(0) != kIplReady)
      failInport(0, index,
                 "the DSP loader (its echo of register $" + hexText(static_cast<unsigned>(index)) +
                     ", or the boot ROM's $AA)");
  }
  if (!waitInport(port_, 0, kIplReady, kWaitInportLimit))
    failInport(0, kIplReady, "the boot ROM, after the DSP loader");
}

std::uint8_t Loader::sentByte(SpcImage& image, const PreparedImage& prepared, int address) const {
  // Cleared byte by byte: an echo region of 4 bytes (EDL 0) ends inside a 16-byte block, and the
  // rest of that block is the song's own data. A stub placed in the echo buffer must arrive
  // intact, so the bulk then clears nothing; the bytes under the boot ROM hold no stub.
  const bool stubInEcho = prepared.StubAddress == prepared.EchoStart && address < kTopFirst;
  std::uint8_t& byte = songByte(image.RAM, image.ExtraRAM, address);
  if (!stubInEcho && inEchoRegion(prepared.EchoStart, prepared.EchoSize, address) &&
      !inReturnFrame(image, address) && clearsEchoByte(prepared.BootStub[kStubFileFlg]))
    byte = 0;
  return byte;
}

void Loader::sendLowRam(const SpcImage& image) {
  InitSPC700(port_, clock_);
  for (int a = kLowFirst; a <= kLowLast; ++a) {
    const auto index = static_cast<std::uint8_t>(a - kLowFirst);
    if (!sendByte(port_, image.RAM[a], index))
      failInport(0, index, "the boot ROM's echo of low RAM byte $" + hexText(static_cast<unsigned>(a)));
    view_.setProgress(a);
  }
}

void Loader::sendBulk(SpcImage& image, const PreparedImage& prepared) {
  if (const KickEcho kick = kickFurtherBlock(port_, kBulkFirst); !kick)
    failInport(0, kick.value, "the boot ROM's kick to the block at $" + hexText(kBulkFirst));
  port_.SetPort0(0);
  for (int a = kBulkFirst; a <= kBulkLast; a += 16) {
    Block16 block;
    for (std::size_t k = 0; k < block.size(); ++k)
      block[k] = sentByte(image, prepared, a + static_cast<int>(k));
    if (const std::int32_t result = port_.Write16bytes(block); result > 0)
      throw KanteloError(kErrLoad, "Error Loading SPC: the port library's Write16bytes failed (" +
                                       std::to_string(result) + ") on bulk block " +
                                       std::to_string((a - kBulkFirst) / 16) + " at $" +
                                       hexText(static_cast<unsigned>(a)));
    if (a % 256 == 0) {
      view_.setProgress(a);
      view_.yield();
      state_.TransferCounter += 256;
    }
  }
}

void Loader::sendTop(SpcImage& image, const PreparedImage& prepared) {
  for (int a = kTopFirst; a < kTopEnd; ++a)
    if (port_.WriteSPC700_WP0I(1, sentByte(image, prepared, a)) == 1)
      throw KanteloError(kErrLoad,
                         "Error Loading SPC: the port library's WriteSPC700_WP0I failed on top byte $" +
                             hexText(static_cast<unsigned>(a)));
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
  if (!waitInport(port_, 0, kStubReady, kWaitInportLimit)) failInport(0, kStubReady, "the boot stub");
  if (onMark) onMark(LoadMark::StubReady);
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
