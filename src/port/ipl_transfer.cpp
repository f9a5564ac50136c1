/*
 * Drives the host's side of the boot ROM's handshake and keeps no state between calls: the caller
 * holds the byte index, and a kick reads it back from port 0. InitSPC700 opens the transfer, the
 * byte senders follow, and a kick ends the block with either a jump or a further block. Every step
 * writes port 0 last, because the ROM acts on that port and must find the others already set.
 * Waits counted in reads return their failure to the caller, while awaitPort throws.
 */
#include "port/ipl_transfer.h"

#include "base/error.h"
#include "base/text_format.h"
#include "port/ipl_protocol.h"

namespace kantelo {

namespace {

// Port 0 := the echoed index + 2, then that value awaited.
KickEcho kick(ApuPortLibrary& port) {
  // The mask keeps the kick within a byte: a last index of $FF gives $101, written as $01.
  // Unmasked, the awaited value could never match a port read.
  const std::int32_t value = (port.ReadSPC700(0) + 2) & 0xFF;
  port.WriteSPC700(0, value);
  return {value, waitInport(port, 0, static_cast<std::int16_t>(value), kWaitInportLimit)};
}

// "Error Loading SPC: <what> did not answer: port <n> never read $<value> <how long>".
[[noreturn]] void failWaiting(std::int32_t InPort, std::int32_t InData, const std::string& what,
                              const std::string& howLong) {
  throw KanteloError(kErrLoad, "Error Loading SPC: " + what + " did not answer: port " +
                                   std::to_string(InPort) + " never read $" +
                                   hexText(static_cast<unsigned>(InData)) + " " + howLong);
}

void writeIndexedByte(ApuPortLibrary& port, std::uint8_t value, std::uint8_t index) {
  port.WriteSPC700(1, value);
  port.WriteSPC700(0, index);
}

}  // namespace

bool waitInport(ApuPortLibrary& port, std::int16_t InPort, std::int16_t InData, std::int16_t timeoutvalue) {
  // Counted wider than 16 bits so that a limit of 32767 ends instead of wrapping.
  std::int32_t count = 0;
  for (;;) {
    if (port.ReadSPC700(InPort) == InData) return true;
    // Counted after the read, so a limit of 0 still reads once and 512 gives up after the 513th
    // miss.
    if (++count > timeoutvalue) return false;
  }
}

bool awaitPortFor(ApuPortLibrary& port, Clock& clock, std::int32_t InPort, std::int32_t InData,
                  double seconds) {
  const double start = clock.now();
  // The clock is read after each read of the port, so the last read comes after the bound and an
  // answer that arrives within it is always seen.
  while (port.ReadSPC700(InPort) != InData) {
    if (clock.now() - start > seconds) return false;
  }
  return true;
}

void failInport(std::int32_t InPort, std::int32_t InData, const std::string& what) {
  failWaiting(InPort, InData, what, "in " + std::to_string(kWaitInportLimit + 1) + " reads");
}

void failAwait(std::int32_t InPort, std::int32_t InData, const std::string& what, double seconds) {
  failWaiting(InPort, InData, what, "within " + singleText(static_cast<float>(seconds)) + " s");
}

void awaitPort(ApuPortLibrary& port, Clock& clock, std::int32_t InPort, std::int32_t InData,
               const std::string& what, double seconds) {
  if (!awaitPortFor(port, clock, InPort, InData, seconds)) failAwait(InPort, InData, what, seconds);
}

void InitSPC700(ApuPortLibrary& port, Clock& clock) {
  awaitPort(port, clock, 0, ipl::kReadyPort0, "the APU's boot ROM");
  port.WriteSPC700(1, 1);
  port.WriteSPC700(2, 0x02);
  port.WriteSPC700(3, 0x00);
  // Sent only after ports 1 to 3 hold the block flag and address, since this write starts the ROM
  // reading them.
  port.WriteSPC700(0, ipl::kOpenKick);
  awaitPort(port, clock, 0, ipl::kOpenKick, "the boot ROM's opening handshake");
}

bool sendByte(ApuPortLibrary& port, std::uint8_t value, std::uint8_t index) {
  writeIndexedByte(port, value, index);
  return waitInport(port, 0, index, kWaitInportLimit);
}

void sendByteAwaitingEcho(ApuPortLibrary& port, Clock& clock, std::uint8_t value, std::uint8_t index) {
  writeIndexedByte(port, value, index);
  awaitPort(port, clock, 0, index, "the boot ROM's echo of byte " + std::to_string(index));
}

KickEcho kickJump(ApuPortLibrary& port) {
  port.WriteSPC700(1, 0);
  return kick(port);
}

KickEcho kickFurtherBlock(ApuPortLibrary& port, std::uint16_t address) {
  port.WriteSPC700(1, 1);
  port.WriteSPC700(2, address & 0xFF);
  port.WriteSPC700(3, address >> 8);
  return kick(port);
}

void fastPathJump(ApuPortLibrary& port, std::uint16_t address, std::int32_t byteCount) {
  port.WriteSPC700(3, address >> 8);
  port.WriteSPC700(2, address & 0xFF);
  port.WriteSPC700(1, 0);
  // Computed rather than read back: 64 bytes end on index 63, so the kick is 65; 256 bytes end on
  // 255 and give 1.
  port.WriteSPC700(0, fastPathKickValue(byteCount));
}

}  // namespace kantelo
