// The echo unit, clocks 22-30: it reads the buffer, runs the 8-tap FIR filter over the last
// eight samples read, mixes the filtered echo into the main output, and writes the voices' echo
// sum plus feedback back into the buffer. Included by dsp.cpp only.

#include "emu/dsp_clamp.h"

namespace kantelo::emu {

// Tap 0 weighs the oldest sample of the history, tap 7 the one just read.
KANTELO_DSP_STEP int Dsp::echoFir(int tap, int channel) const {
  const int sample = echoHistory[echoHistoryPos + tap + 1][channel];
  return (sample * static_cast<std::int8_t>(regs[tap * 0x10 + dspreg::kFir])) >> 6;
}

KANTELO_DSP_STEP void Dsp::echoRead(int channel) {
  const int address = tEchoPointer + channel * 2;
  const int sample = static_cast<std::int16_t>(ram[address] | ram[address + 1] << 8);
  const int pos = echoHistoryPos;  // the first store could alias it, for all the compiler knows
  echoHistory[pos][channel] = echoHistory[pos + 8][channel] = sample >> 1;
}

KANTELO_DSP_STEP void Dsp::echoWrite(int channel) {
  if (!(tEchoEnabled & dspreg::kFlgEchoWritesOff)) {
    const int address = tEchoPointer + channel * 2;
    ram[address] = static_cast<std::uint8_t>(tEchoOut[channel]);
    ram[address + 1] = static_cast<std::uint8_t>(tEchoOut[channel] >> 8);
  }
  tEchoOut[channel] = 0;
}

KANTELO_DSP_STEP int Dsp::echoOutput(int channel) const {
  const int main = static_cast<std::int16_t>(
      (tMainOut[channel] * static_cast<std::int8_t>(regs[dspreg::kMvolL + channel * 0x10])) >> 7);
  const int echo = static_cast<std::int16_t>(
      (tEchoIn[channel] * static_cast<std::int8_t>(regs[dspreg::kEvolL + channel * 0x10])) >> 7);
  return clamp16(main + echo);
}

// Within a whole sample, where nothing changes the registers between the echo unit's steps, the
// filtered echo goes unheard when both echo volumes are 0 and it cannot feed back into the buffer
// (FLG keeps the echo from writing, or EFB is 0): the filter is then passed over, its sum taken as
// 0. The buffer is still read into the history, which the filter takes up again when it is heard.
template <bool Whole>
KANTELO_DSP_STEP void Dsp::echo22() {
  echoHistoryPos = (echoHistoryPos + 1) & 7;
  // The offset steps by whole frames of 4 bytes from a page boundary, so the pointer is a multiple
  // of 4 and a frame's bytes never wrap past $FFFF; the mask keeps that true for any state.
  tEchoPointer = (tEsa * 0x100 + echoOffset) & 0xFFFC;
  echoRead(0);
  tEchoUnheard = Whole && regs[dspreg::kEvolL] == 0 && regs[dspreg::kEvolR] == 0 &&
                 ((regs[dspreg::kFlg] & dspreg::kFlgEchoWritesOff) || regs[dspreg::kEfb] == 0);
  if (tEchoUnheard) {
    tEchoIn = {0, 0};
    return;
  }
  tEchoIn[0] = echoFir(0, 0);
  tEchoIn[1] = echoFir(0, 1);
}

KANTELO_DSP_STEP void Dsp::echo23() {
  if (firBeyondTap0 && !tEchoUnheard) {
    tEchoIn[0] += echoFir(1, 0) + echoFir(2, 0);
    tEchoIn[1] += echoFir(1, 1) + echoFir(2, 1);
  }
  echoRead(1);
}

KANTELO_DSP_STEP void Dsp::echo24() {
  if (firBeyondTap0 && !tEchoUnheard)
    for (int ch = 0; ch < 2; ++ch) tEchoIn[ch] += echoFir(3, ch) + echoFir(4, ch) + echoFir(5, ch);
}

KANTELO_DSP_STEP void Dsp::echo25() {
  if (tEchoUnheard) return;
  // The first seven taps' sum wraps at 16 bits; adding the last one saturates.
  for (int ch = 0; ch < 2; ++ch) {
    if (firBeyondTap0) {
      const int sum = static_cast<std::int16_t>(tEchoIn[ch] + echoFir(6, ch));
      tEchoIn[ch] = clamp16(sum + static_cast<std::int16_t>(echoFir(7, ch))) & ~1;
    } else {
      tEchoIn[ch] = static_cast<std::int16_t>(tEchoIn[ch]) & ~1;  // tap 0 alone cannot saturate
    }
  }
}

[[gnu::noinline]] inline void Dsp::stemChannel(int channel) {
  const auto ch = static_cast<std::size_t>(channel);
  const int mvol = static_cast<std::int8_t>(regs[dspreg::kMvolL + channel * 0x10]);
  for (std::size_t v = 0; v < 8; ++v) {
    stemFrame[v][ch] = static_cast<std::int16_t>((clamp16(stemAmp[v][ch]) * mvol) >> 7);
    stemAmp[v][ch] = 0;
  }
  stemFrame[8][ch] = static_cast<std::int16_t>(
      (tEchoIn[ch] * static_cast<std::int8_t>(regs[dspreg::kEvolL + channel * 0x10])) >> 7);
}

KANTELO_DSP_STEP void Dsp::echo26() {
  if (stemOut) [[unlikely]]
    stemChannel(0);
  tMainOut[0] = echoOutput(0);  // held one clock so both channels leave together
  for (int ch = 0; ch < 2; ++ch) {
    const int feedback =
        static_cast<std::int16_t>((tEchoIn[ch] * static_cast<std::int8_t>(regs[dspreg::kEfb])) >> 7);
    tEchoOut[ch] = clamp16(tEchoOut[ch] + feedback) & ~1;
  }
}

KANTELO_DSP_STEP void Dsp::echo27() {
  int left = tMainOut[0];
  int right = echoOutput(1);
  tMainOut = {0, 0};
  if (stemOut) [[unlikely]] {
    stemChannel(1);
    if (regs[dspreg::kFlg] & dspreg::kFlgMute) stemFrame = {};
    stemOut->push_back(stemFrame);
  }
  if (regs[dspreg::kFlg] & dspreg::kFlgMute) left = right = 0;
  emitSample(left, right);
}

KANTELO_DSP_STEP void Dsp::echo28() {
  tEchoEnabled = regs[dspreg::kFlg];
}

KANTELO_DSP_STEP void Dsp::echo29() {
  tEsa = regs[dspreg::kEsa];
  // EDL takes effect only when the buffer starts over.
  if (!echoOffset) echoLength = (regs[dspreg::kEdl] & 0x0F) * 0x800;
  echoOffset += 4;
  if (echoOffset >= echoLength) echoOffset = 0;
  echoWrite(0);
  tEchoEnabled = regs[dspreg::kFlg];
}

KANTELO_DSP_STEP void Dsp::echo30() {
  echoWrite(1);
}

}  // namespace kantelo::emu
