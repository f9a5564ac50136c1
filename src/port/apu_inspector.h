#pragma once
// A look inside a virtual APU while it plays, beside the six port functions: the S-DSP's registers,
// the whole state as a snapshot file, and which voices the output leaves out. Only a virtual APU can
// answer; hardware has no such door, and every call then says so by its empty result or false.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kantelo {

class ApuInspector {
 public:
  virtual ~ApuInspector() = default;

  // The 128 S-DSP registers as they stand; empty without a virtual APU or before it has started.
  virtual std::optional<std::array<std::uint8_t, 128>> dspRegisters() = 0;
  // The APU's state as the bytes of an SPC snapshot file; empty as dspRegisters is.
  virtual std::optional<std::vector<std::uint8_t>> stateSnapshot() = 0;
  // Leaves the voices of the mask (bit n: voice n) out of what is heard, the chip's state untouched.
  // False when it could not be set.
  virtual bool setVoiceMute(std::uint8_t voices) = 0;
  // Fades what is heard at a song's end: startFrames 32 kHz frames of it from now at full volume,
  // then fadeFrames down to silence; a negative startFrames takes the fade away. The chip plays on,
  // and the next reset of the APU (every load begins with one) ends the fade. False when it could
  // not be set.
  virtual bool setFade(int startFrames, int fadeFrames) = 0;
};

}  // namespace kantelo
