#pragma once
// The host side of the boot ROM's transfer protocol, step by step with the port library's calls,
// for driving the virtual APU in tests. Every wait is bounded by a number of reads.

#include <cstdint>
#include <span>

#include "port/port_library.h"

namespace kantelo::testing {

class IplHost {
 public:
  static constexpr int kMaxReads = 20000;

  explicit IplHost(ApuPortLibrary& port) : port_(port) {}

  // Reads port until it reads value; false after kMaxReads reads.
  bool waitFor(int port, int value) {
    for (int i = 0; i < kMaxReads; ++i)
      if (port_.ReadSPC700(port) == value) return true;
    return false;
  }

  // The opening handshake: a block at $0002 follows.
  bool open() {
    if (!waitFor(0, 0xAA)) return false;
    port_.WriteSPC700(1, 1);
    port_.WriteSPC700(2, 0x02);
    port_.WriteSPC700(3, 0x00);
    port_.WriteSPC700(0, 0xCC);
    return waitFor(0, 0xCC);
  }

  // The byte handshake for each byte of the current block, from index 0.
  bool send(std::span<const std::uint8_t> bytes) {
    std::uint8_t index = 0;
    for (std::uint8_t b : bytes) {
      port_.WriteSPC700(1, b);
      port_.WriteSPC700(0, index);
      if (!waitFor(0, index)) return false;
      ++index;
    }
    return true;
  }

  // Ends the current block; a further block at address follows.
  bool kickBlock(std::uint16_t address) {
    port_.WriteSPC700(1, 1);
    port_.WriteSPC700(2, address & 0xFF);
    port_.WriteSPC700(3, address >> 8);
    return kick();
  }

  // Ends the current block and starts the program at address.
  bool kickJump(std::uint16_t address) {
    port_.WriteSPC700(1, 0);
    port_.WriteSPC700(2, address & 0xFF);
    port_.WriteSPC700(3, address >> 8);
    return kick();
  }

  // A jump kick that leaves ports 2 and 3 as they are.
  bool kickJumpInPlace() {
    port_.WriteSPC700(1, 0);
    return kick();
  }

  // Opens, sends bytes as a block at address and starts them at entry.
  bool upload(std::uint16_t address, std::span<const std::uint8_t> bytes, std::uint16_t entry) {
    return open() && kickBlock(address) && send(bytes) && kickJump(entry);
  }

  // The value of the last kick written to port 0.
  int lastKick() const { return kick_; }

 private:
  bool kick() {
    kick_ = (port_.ReadSPC700(0) + 2) & 0xFF;
    port_.WriteSPC700(0, kick_);
    return waitFor(0, kick_);
  }

  ApuPortLibrary& port_;
  int kick_ = -1;
};

}  // namespace kantelo::testing
