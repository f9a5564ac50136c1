/*
 * Decodes a set of S-DSP registers into signed volumes and voice states, and computes the next
 * mute mask after a click; neither function keeps state.
 */
#include "control/voice_readout.h"

#include "base/dsp_registers.h"

namespace kantelo {

VoiceReadings readVoices(const std::array<std::uint8_t, 128>& r) {
  // Two's complement: $7F gives 127, $80 gives -128.
  const auto sign = [](std::uint8_t b) { return static_cast<int>(static_cast<std::int8_t>(b)); };
  VoiceReadings out;
  for (int v = 0; v < 8; ++v) {
    VoiceReading& voice = out.voices[static_cast<std::size_t>(v)];
    // Each voice has a block of $10 registers, so voice 3's ENVX is at $38.
    voice.envelope = r[static_cast<std::size_t>(v * 0x10 + dspreg::kEnvx)] & 0x7F;
    voice.output = sign(r[static_cast<std::size_t>(v * 0x10 + dspreg::kOutx)]);
    voice.keyOn = (r[dspreg::kKon] >> v & 1) != 0;
    voice.ended = (r[dspreg::kEndx] >> v & 1) != 0;
  }
  out.mainLeft = sign(r[dspreg::kMvolL]);
  out.mainRight = sign(r[dspreg::kMvolR]);
  out.echoLeft = sign(r[dspreg::kEvolL]);
  out.echoRight = sign(r[dspreg::kEvolR]);
  return out;
}

std::uint8_t clickVoice(std::uint8_t muted, int voice, bool solo) {
  const auto bit = static_cast<std::uint8_t>(1u << (voice & 7));
  if (!solo) return static_cast<std::uint8_t>(muted ^ bit);
  // For voice 2 this is $FB; a second solo click finds that mask and returns 0.
  const auto others = static_cast<std::uint8_t>(~bit);
  return muted == others ? 0 : others;
}

}  // namespace kantelo
