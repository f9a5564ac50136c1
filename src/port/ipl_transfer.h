#pragma once
// The boot ROM's (IPL) transfer steps as the upload performs them: the bounded port wait, the
// opening handshake, the byte handshake, the block kicks and the fast path's closing jump.
//
// The waits the protocol leaves without limit are bounded in wall time by an injected clock, and
// one that expires fails with KanteloError kErrLoad saying what did not answer.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "port/port_library.h"

namespace kantelo {

// How long an open-ended wait may last. The APU leaves reset and shows $AA within milliseconds,
// so this leaves it ample time while a missing APU still fails quickly.
inline constexpr double kLoadWaitSeconds = 2.0;

// The read limit every caller of waitInport passes: 513 reads.
inline constexpr std::int16_t kWaitInportLimit = 512;

// Reads InPort until it reads InData, at most timeoutvalue + 1 times with no pause; true when a
// read matched. The whole value read is compared, so an InData outside 0-255 never matches.
bool waitInport(ApuPortLibrary& port, std::int16_t InPort, std::int16_t InData, std::int16_t timeoutvalue);

// The failure of a waitInport wait with kWaitInportLimit: kErrLoad naming `what` as the part that
// did not answer, and the value port InPort never read in those reads.
[[noreturn]] void failInport(std::int32_t InPort, std::int32_t InData, const std::string& what);

// Reads InPort until it reads InData, for at most `seconds` of clock time; true when it came.
bool awaitPortFor(ApuPortLibrary& port, Clock& clock, std::int32_t InPort, std::int32_t InData,
                  double seconds);
// The failure of such a wait: kErrLoad naming `what` as the part that did not answer.
[[noreturn]] void failAwait(std::int32_t InPort, std::int32_t InData, const std::string& what,
                            double seconds);

// Reads InPort until it reads InData; after `seconds` of clock time without it, throws kErrLoad
// naming `what` as the part that did not answer.
void awaitPort(ApuPortLibrary& port, Clock& clock, std::int32_t InPort, std::int32_t InData,
               const std::string& what, double seconds = kLoadWaitSeconds);

// Opens a transfer of one block to $0002: waits for $AA, then ports 1, 2, 3 := 1, $02, $00 and port
// 0 := $CC, and waits for the $CC echo.
void InitSPC700(ApuPortLibrary& port, Clock& clock);

// Byte handshake for the byte with this index: port 1 := value, then port 0 := index (the ROM takes
// the byte when it sees the new index), and the echo of the index awaited by waitInport(0, index,
// 512); false when it did not come.
bool sendByte(ApuPortLibrary& port, std::uint8_t value, std::uint8_t index);
// The handshake with its echo awaited by the open-ended (time-bounded) wait.
void sendByteAwaitingEcho(ApuPortLibrary& port, Clock& clock, std::uint8_t value, std::uint8_t index);

// A kick and its echo: the value written to port 0 and awaited there, and whether it came.
struct KickEcho {
  std::int32_t value = 0;
  bool came = false;
  explicit operator bool() const { return came; }
};

// Block kicks: port 1 := 0 (jump to the address already in ports 2 and 3), or port 1 := 1 and the
// next block's address into ports 2 and 3; then port 0 := the echoed index + 2 modulo 256 (a block
// may end on index $FE or $FF, and the port holds a byte), and that value awaited by
// waitInport(0, value, 512).
KickEcho kickJump(ApuPortLibrary& port);
KickEcho kickFurtherBlock(ApuPortLibrary& port, std::uint16_t address);

// The kick value after a block of byteCount bytes sent from index 0 by the fast path, where the
// system keeps no index of its own: the last index is (byteCount - 1) mod 256.
constexpr std::int32_t fastPathKickValue(std::int32_t byteCount) {
  return (byteCount + 1) % 256;
}
// The fast path's closing jump: port 3 := address high, port 2 := low, port 1 := 0, port 0 := the
// kick value, with no read of port 0 before and no wait for the echo after.
void fastPathJump(ApuPortLibrary& port, std::uint16_t address, std::int32_t byteCount);

}  // namespace kantelo
