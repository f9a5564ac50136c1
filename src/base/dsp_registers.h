#pragma once
// The S-DSP's register map, as the chip model and the image preparation both name it. Voice
// registers are at voice * $10 + offset.

namespace kantelo::dspreg {

// Per voice: offsets $0-$9.
inline constexpr int kVolL = 0x0, kVolR = 0x1, kPitchL = 0x2, kPitchH = 0x3, kSrcn = 0x4, kAdsr0 = 0x5,
                     kAdsr1 = 0x6, kGain = 0x7, kEnvx = 0x8, kOutx = 0x9;
// Global.
inline constexpr int kMvolL = 0x0C, kMvolR = 0x1C, kEvolL = 0x2C, kEvolR = 0x3C, kKon = 0x4C, kKoff = 0x5C,
                     kFlg = 0x6C, kEndx = 0x7C;
inline constexpr int kEfb = 0x0D, kPmon = 0x2D, kNon = 0x3D, kEon = 0x4D, kDir = 0x5D, kEsa = 0x6D,
                     kEdl = 0x7D;
inline constexpr int kFir = 0x0F;  // coefficient i at $i F

// FLG's bits.
inline constexpr int kFlgSoftReset = 0x80, kFlgMute = 0x40, kFlgEchoWritesOff = 0x20, kFlgNoiseRate = 0x1F;

}  // namespace kantelo::dspreg
