#pragma once
// ApuPortLibrary: the six functions through which every port access goes. Ports 0-3 are the APU's
// four I/O ports: a value written to port n is what the SPC700 reads at $F4+n; a read of port n
// returns what the SPC700 last wrote to $F4+n.
//
// Its implementations, the port backends, are listed in player/backends/backends.h.

#include <array>
#include <cstdint>

namespace kantelo {

using Block16 = std::array<std::uint8_t, 16>;

class ApuPortLibrary {
 public:
  virtual ~ApuPortLibrary() = default;

  // The port's byte, 0-255.
  virtual std::int32_t ReadSPC700(std::int32_t port) = 0;
  virtual void WriteSPC700(std::int32_t port, std::int32_t value) = 0;
  // Restarts the APU in its boot ROM, which then shows $AA on port 0.
  virtual void ResetAPU() = 0;
  // Sets the running transfer index of the fast path.
  virtual void SetPort0(std::int32_t index) = 0;
  // Sends 16 bytes, lowest address first, each through the byte handshake with the running index.
  // A result greater than 0 is a failure.
  virtual std::int32_t Write16bytes(const Block16& bytes) = 0;
  // Writes value to port, then runs the same handshake on port 0. 1 is a failure.
  virtual std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) = 0;

  // Makes all six functions callable before the first of them is called, so that an operation
  // fails before it has touched the APU rather than half-way through. A library bound at first use
  // binds them here and throws its binding error; the others have nothing to do.
  virtual void bindAll() {}
};

}  // namespace kantelo
