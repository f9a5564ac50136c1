// The voice steps V1-V9. Each voice runs them on consecutive clocks (voice 0 splits V3 over
// three), sharing the "t" latches with its neighbours: V1 of the next voice computes the
// directory address from this voice's source number, and this voice's V3 sees the previous
// voice's output for pitch modulation. Included by dsp.cpp only.

#include "emu/brr.h"
#include "emu/gaussian.h"
#include "emu/noise.h"

namespace kantelo::emu {

// Voice n's V2 reads the source number its V1 latched. Voices 1 and 2 have their V1 in the sample
// before their V2, so a whole sample latches theirs as the schedule does, voice 3's V1 handing
// voice 2's on; voices 0 and 3-7 have both steps in the same whole sample and read SRCN at V2.
template <int V, bool Whole>
inline constexpr bool srcnLatched = !Whole || V == 1 || V == 2 || V == 3;

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice1() {
  if constexpr (srcnLatched<V, Whole>) {
    tDirSrcn = tSrcn;
    tSrcn = regs[V * 0x10 + dspreg::kSrcn];
  }
}

// Voices 1-7 run V2 to V5 in one whole sample with nothing from outside and no RAM write in
// between (voice 0's V5 lies in the next sample, and the echo writes fall between its V2 and V4).
// There the steps hand each other nothing through the latches: the directory entry and the first
// byte of a BRR pair are read where they are used, on the samples that use them; a voice's ENDX
// bit, set at V5 when V4 reached the end of a looping block and cleared on a key-on at V3c, changes
// at once and only on the samples it does; and V4 mixes both channels, testing the output once.
template <int V, bool Whole>
inline constexpr bool v2ToV5Together = (Whole && V != 0);

// The start (offset 0) or loop address (offset 2) of the voice's source, from the directory.
template <int V, bool Whole>
KANTELO_DSP_STEP int Dsp::sourceAddress(int offset) const {
  const int srcn = Whole && V != 1 && V != 2 ? regs[V * 0x10 + dspreg::kSrcn] : tDirSrcn;
  // Entries are 2-byte aligned, so an entry's two bytes never wrap apart.
  const int entry = (tDir * 0x100 + srcn * 4 + offset) & 0xFFFF;
  return ram[entry] | ram[entry + 1] << 8;
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice2() {
  // The start address on key-on, the loop address otherwise. Only a key-on (V3) or the end of
  // the block (V4, when the last byte pair is next) uses it; reading RAM has no side effect, so
  // the other samples skip the read. (During the key-on delay the entry read is the start
  // address, but no block ends then.)
  const Voice& v = voices[V];
  if (!v2ToV5Together<V, Whole> && (v.konDelay == 5 || v.brrOffset == kBrrBlockSize - 2))
    tBrrNextAddress = sourceAddress<V, Whole>(v.konDelay ? 0 : 2);
  if constexpr (!Whole) {
    tAdsr0 = regs[V * 0x10 + dspreg::kAdsr0];
    tPitch = regs[V * 0x10 + dspreg::kPitchL];
  }
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice3a() {
  if constexpr (Whole)
    tPitch = (regs[V * 0x10 + dspreg::kPitchL] | regs[V * 0x10 + dspreg::kPitchH] << 8) & 0x3FFF;
  else
    tPitch += (regs[V * 0x10 + dspreg::kPitchH] & 0x3F) << 8;
}

// The block's header and the first byte of the pair V4 decodes are read at V3b.
template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice3b() {
  const Voice& v = voices[V];
  if constexpr (!v2ToV5Together<V, Whole>) {
    tBrrByte = ram[(v.brrAddress + v.brrOffset) & 0xFFFF];
    tBrrHeader = ram[v.brrAddress];
  }
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice3c() {
  constexpr int bit = 1 << V;
  Voice& v = voices[V];
  if (tPmon & bit) tPitch += ((tOutput >> 5) * tPitch) >> 10;

  bool restarted = false;
  if (v.konDelay) {
    if (v.konDelay == 5) {
      restarted = true;
      v.brrAddress = v2ToV5Together<V, Whole> ? sourceAddress<V, Whole>(0) : tBrrNextAddress;
      v.brrOffset = 1;
      v.bufferPos = 0;
      tBrrHeader = 0;  // the block's header does not count on this sample
    }
    // During the key-on delay the envelope stays at 0 and the pitch is not added; the last
    // three samples of the delay decode the first BRR samples.
    v.env = 0;
    v.hiddenEnv = 0;
    --v.konDelay;
    v.interpPos = (v.konDelay & 3) ? 0x4000 : 0;
    tPitch = 0;
  }

  // A voice released to level 0 stays there whatever FLG, KOFF or its envelope say, as all of
  // them can only release it; only a KON wakes it. Most voices of a song rest there.
  const bool resting = v.env == 0 && v.envMode == EnvMode::Release;
  if (resting) {
    tOutput = 0;
    v.envxOut = 0;
  } else {
    // A voice at level 0 outputs 0 whatever it would interpolate, so it skips the work.
    if (v.env) {
      int sample = gaussianInterpolate(&v.buffer[(v.interpPos >> 12) + v.bufferPos], v.interpPos >> 4 & 0xFF);
      if (tNon & bit) sample = noiseSample(lfsr);
      tOutput = (sample * v.env) >> 11 & ~1;
    } else {
      tOutput = 0;
    }
    v.envxOut = static_cast<std::uint8_t>(v.env >> 4);

    // Soft reset, or a block with "end" and no "loop": silent at once. A resting voice has no use
    // for the header, so voices 1-7 read it here within a whole sample.
    int header = tBrrHeader;
    if (v2ToV5Together<V, Whole>) header = restarted ? 0 : ram[v.brrAddress];
    if ((regs[dspreg::kFlg] & dspreg::kFlgSoftReset) || (header & 3) == 1) {
      v.envMode = EnvMode::Release;
      v.env = 0;
    }
    if (everyOtherSample && (tKoff & bit)) v.envMode = EnvMode::Release;
  }
  if (everyOtherSample && (kon & bit)) {
    v.konDelay = 5;
    v.envMode = EnvMode::Attack;
    if constexpr (v2ToV5Together<V, Whole>) setEndx(regs[dspreg::kEndx] & ~bit);
  }
  if (!resting && !v.konDelay) runEnvelope<V, Whole>();
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::decodeBrr() {
  Voice& v = voices[V];
  const int first = v2ToV5Together<V, Whole> ? ram[(v.brrAddress + v.brrOffset) & 0xFFFF] : tBrrByte;
  emu::decodeBrr(&v.buffer[static_cast<std::size_t>(v.bufferPos)],
                 first << 8 | ram[(v.brrAddress + v.brrOffset + 1) & 0xFFFF], tBrrHeader);
  v.bufferPos = v.bufferPos + 4 >= 12 ? 0 : v.bufferPos + 4;
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice4() {
  constexpr int bit = 1 << V;
  Voice& v = voices[V];
  if constexpr (!v2ToV5Together<V, Whole>) tLooped = 0;
  if (v.interpPos >= 0x4000) {
    // A restarted voice decodes nothing on that sample, so the address is the one V3b would see.
    if constexpr (v2ToV5Together<V, Whole>) tBrrHeader = ram[v.brrAddress];
    decodeBrr<V, Whole>();
    v.brrOffset += 2;
    if (v.brrOffset >= kBrrBlockSize) {
      v.brrAddress = (v.brrAddress + kBrrBlockSize) & 0xFFFF;
      if (tBrrHeader & 1) {
        v.brrAddress = v2ToV5Together<V, Whole> ? sourceAddress<V, Whole>(2) : tBrrNextAddress;
        if constexpr (!v2ToV5Together<V, Whole>)
          tLooped = bit;
        else if (v.konDelay != 5)  // a key-on on this sample clears the bit after
          setEndx(regs[dspreg::kEndx] | bit);
      }
      v.brrOffset = 1;
    }
  }
  // Pitch modulation can push the position far ahead; the chip holds it at 15 bits.
  v.interpPos = (v.interpPos & 0x3FFF) + tPitch;
  if (V != 0 && v.interpPos > 0x7FFF) v.interpPos = 0x7FFF;  // voice 0 has no pitch modulation
  voiceOutput<V>(0, v2ToV5Together<V, Whole> ? 1 : 0);
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice5() {
  // Voices 1-7 within a whole sample mixed both channels and set their ENDX bit at V4.
  if constexpr (!v2ToV5Together<V, Whole>) {
    voiceOutput<V>(1, 1);
    // endxBuf holds ENDX as it stands except from here to V7, so most samples leave it alone.
    // Within a whole sample nothing reads the register before V7, so it is set here at once.
    if (tLooped || voices[V].konDelay == 5) {
      int endx = regs[dspreg::kEndx] | tLooped;
      if (voices[V].konDelay == 5) endx &= ~(1 << V);
      endxBuf = static_cast<std::uint8_t>(endx);
      if constexpr (Whole) regs[dspreg::kEndx] = endxBuf;
    }
  }
}

KANTELO_DSP_STEP void Dsp::setEndx(int value) {
  endxBuf = regs[dspreg::kEndx] = static_cast<std::uint8_t>(value);
}

// OUTX and ENVX travel through outxBuf and envxBuf from V6 and V7 to the registers at V8 and V9:
// a CPU write to any voice's OUTX or ENVX in between reaches the voice whose V8 or V9 comes next,
// as on the chip. Within a whole sample no write falls between, and the buffers, which carry
// nothing past V9, are passed by.
template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice6() {
  if constexpr (!Whole) outxBuf = static_cast<std::uint8_t>(tOutput >> 8);
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice7() {
  if constexpr (!Whole) {
    regs[dspreg::kEndx] = endxBuf;
    envxBuf = voices[V].envxOut;
  }
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice8() {
  regs[V * 0x10 + dspreg::kOutx] = Whole ? static_cast<std::uint8_t>(tOutput >> 8) : outxBuf;
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::voice9() {
  regs[V * 0x10 + dspreg::kEnvx] = Whole ? voices[V].envxOut : envxBuf;
}

template <int V>
KANTELO_DSP_STEP void Dsp::voiceOutput(int first, int last) {
  // The sums stay within 16 bits, so a silent voice leaves them as they are.
  if (!tOutput) return;
  for (int channel = first; channel <= last; ++channel) {
    const int amp = (tOutput * static_cast<std::int8_t>(regs[V * 0x10 + dspreg::kVolL + channel])) >> 7;
    if (!(outputMute & (1 << V))) tMainOut[channel] = clamp16(tMainOut[channel] + amp);
    if (stemOut) [[unlikely]]
      stemAmp[V][static_cast<std::size_t>(channel)] = amp;
    if (tEon & (1 << V)) tEchoOut[channel] = clamp16(tEchoOut[channel] + amp);
  }
}

template <int V, bool Whole>
KANTELO_DSP_STEP void Dsp::runEnvelope() {
  Voice& v = voices[V];
  int env = v.env;
  if (v.envMode == EnvMode::Release) {
    v.env = env > 8 ? env - 8 : 0;  // one step every sample, whatever the rates say
    return;
  }
  const int adsr0 = Whole ? regs[V * 0x10 + dspreg::kAdsr0] : tAdsr0;
  int rate;
  int levelBits = regs[V * 0x10 + dspreg::kAdsr1];  // its top three bits are the sustain level
  if (adsr0 & 0x80) {
    if (v.envMode == EnvMode::Attack) {
      rate = (adsr0 & 0x0F) * 2 + 1;
      env += rate < 31 ? 0x20 : 0x400;
    } else {
      env -= 1;
      env -= env >> 8;
      rate = v.envMode == EnvMode::Decay ? (adsr0 >> 3 & 0x0E) + 0x10 : levelBits & 0x1F;
    }
  } else {
    levelBits = regs[V * 0x10 + dspreg::kGain];
    const int mode = levelBits >> 5;
    rate = levelBits & 0x1F;
    switch (mode) {
      case 4:  // linear decrease
        env -= 0x20;
        break;
      case 5:  // exponential decrease
        env -= 1;
        env -= env >> 8;
        break;
      case 6:  // linear increase
        env += 0x20;
        break;
      case 7:  // bent line: slower above 3/4
        env += static_cast<unsigned>(v.hiddenEnv) >= 0x600 ? 0x8 : 0x20;
        break;
      default:  // direct: the level itself
        env = levelBits * 0x10;
        rate = 31;
        break;
    }
  }
  if (v.envMode == EnvMode::Decay && (env >> 8) == (levelBits >> 5)) v.envMode = EnvMode::Sustain;
  v.hiddenEnv = env;
  // Out of 11 bits, in either direction: clamp; the attack ends at the top.
  if (static_cast<unsigned>(env) > 0x7FF) {
    env = env < 0 ? 0 : 0x7FF;
    if (v.envMode == EnvMode::Attack) v.envMode = EnvMode::Decay;
  }
  if ((firing >> rate) & 1) v.env = env;
}

// A voice's ENDX bit reaches the register at its V7 (voice 0's at clock 2), from V5, where the
// block V4 decoded ended in a loop or a key-on restarted the voice; for voice 0 both were decided
// at the end of the sample before. A voice that is neither keyed on, in its key-on delay, nor
// about to decode the last pair of a block with the end flag leaves its bit alone. ENVX and OUTX
// change with nearly every sample a voice plays, and are not predicted. Songs that poll ENDX ask
// this on most samples: every voice's conditions are taken together, with no way out early, as
// which of them holds is hard to foresee and a wrong guess costs more than the rest of the test.
bool Dsp::holdsThroughSample(std::uint8_t address) const {
  if (!changesByItself(address)) return true;
  if ((address & 0x7F) != dspreg::kEndx) return false;
  bool changes = (tLooped & 1) | (voices[0].konDelay == 5) | (everyOtherSample & ((kon & 0xFE) != 0));
  for (int v = 1; v < 8; ++v) {
    const Voice& voice = voices[static_cast<std::size_t>(v)];
    const bool blockEnds = (voice.brrOffset == kBrrBlockSize - 2) & (voice.interpPos >= 0x4000) &
                           (ram[voice.brrAddress & 0xFFFF] & 1);
    changes |= (voice.konDelay != 0) | blockEnds;
  }
  return !changes;
}

KANTELO_DSP_STEP void Dsp::misc27() {
  tPmon = regs[dspreg::kPmon] & 0xFE;  // voice 0 has no previous voice to follow
}

KANTELO_DSP_STEP void Dsp::misc28() {
  tNon = regs[dspreg::kNon];
  tEon = regs[dspreg::kEon];
  tDir = regs[dspreg::kDir];
}

KANTELO_DSP_STEP void Dsp::misc29() {
  everyOtherSample = !everyOtherSample;
  if (everyOtherSample) newKon &= ~kon;  // a polled KON is cleared 63 clocks later
}

KANTELO_DSP_STEP void Dsp::misc30() {
  if (everyOtherSample) {
    kon = newKon;
    tKoff = regs[dspreg::kKoff];
  }
  counter = nextCounter(counter);
  firing = firingRates()[static_cast<std::size_t>(counter)];
  if ((firing >> (regs[dspreg::kFlg] & dspreg::kFlgNoiseRate)) & 1) lfsr = nextNoise(lfsr);
}

}  // namespace kantelo::emu
