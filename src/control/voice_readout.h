#pragma once
// What the voice view shows of the S-DSP's registers, and what a click on a voice does to the set
// of voices left out of the sound. Free of any toolkit.

#include <array>
#include <cstdint>

namespace kantelo {

struct VoiceReading {
  int envelope = 0;    // ENVX: 0-127
  int output = 0;      // OUTX: the voice's current sample, high byte, -128-127
  bool keyOn = false;  // its KON bit as last written
  bool ended = false;  // its ENDX bit: the sample reached its end block
};

struct VoiceReadings {
  std::array<VoiceReading, 8> voices{};
  int mainLeft = 0, mainRight = 0, echoLeft = 0, echoRight = 0;  // MVOL and EVOL, -128-127
};

VoiceReadings readVoices(const std::array<std::uint8_t, 128>& registers);

// The muted voices (bit n: voice n) after a click on voice: a plain click mutes or unmutes it; a
// solo click leaves it the only one heard, or, when it is that already, brings all back.
std::uint8_t clickVoice(std::uint8_t muted, int voice, bool solo);

}  // namespace kantelo
