#pragma once
// The bus's watch over a run without sound (Dsp::setSoundless). Such a run gives the CPU exactly
// the trace it has with sound up to the first read of something only the sound generation
// changes: an S-DSP register the chip changes itself (ENVX, OUTX, ENDX) or a byte the echo may
// have written. The guard notes that read (tripped()); what runs after it is no longer the song.
//
// The echo's reach is kept as every byte it may have written since the run began: from the
// start page in ESA and the one before it (the chip latches ESA a sample late), as long as the
// longest EDL seen (a new length takes effect only when the buffer starts over), at least the four
// bytes a zero length leaves, while FLG lets it write.
//
// The bus looks at reads from readsPlainBelow() up to the boot ROM, a bound fixed for the run
// (the run loop keeps it in a machine register): where the run starts with it given (watchFrom)
// or lower, where the echo reaches already. A reach below it later on, or into page 0, which the
// bus never looks at, trips at once; watchFrom() then says where a new run would have to watch
// from (lower than before where the echo moved below the bound).
//
// Instruction fetches are not looked at (the run loop fetches from plain RAM without a look): code
// where the echo writes would be running the echo's samples.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

#include "base/dsp_registers.h"
#include "emu/boot_rom.h"

namespace kantelo::emu {

class SoundlessGuard {
 public:
  // Watches from the registers as they stand, with reads from watchFrom on looked at.
  SoundlessGuard(const std::array<std::uint8_t, 128>& regs, std::uint16_t watchFrom)
      : currentEsa_(regs[dspreg::kEsa]),
        previousEsa_(currentEsa_),
        plainBelow_(std::max<std::uint16_t>(watchFrom, 0x100)),
        lowest_(plainBelow_) {
    starting_ = true;
    seen(regs);
    starting_ = false;
  }
  bool tripped() const { return tripped_; }
  void trip() { tripped_ = true; }
  // After a write that changed FLG, ESA or EDL.
  void seen(const std::array<std::uint8_t, 128>& regs) {
    const std::uint8_t esa = regs[dspreg::kEsa];
    if (esa != currentEsa_) previousEsa_ = currentEsa_;
    currentEsa_ = esa;
    longest_ = std::max({longest_, (regs[dspreg::kEdl] & 0x0F) * 0x800, 4});
    if (regs[dspreg::kFlg] & dspreg::kFlgEchoWritesOff) return;
    reach(currentEsa_);
    reach(previousEsa_);
  }
  static bool watches(std::uint8_t address) {
    return address == dspreg::kFlg || address == dspreg::kEsa || address == dspreg::kEdl;
  }
  // Whether a read at address could see what the echo wrote.
  bool covers(std::uint16_t address) const { return reached_[address]; }
  std::uint16_t readsPlainBelow() const { return plainBelow_; }
  std::uint16_t watchFrom() const { return lowest_; }

 private:
  // Marks the buffer at page, once for each length.
  void reach(std::uint8_t page) {
    if (reachedLength_[page] >= longest_) return;
    reachedLength_[page] = longest_;
    const int from = page * 0x100;
    for (int i = 0; i < longest_; ++i) {
      const auto address = static_cast<std::uint16_t>(from + i);
      reached_[address] = true;
      if (address < 0x100) {
        tripped_ = true;
      } else if (address < plainBelow_) {
        lowest_ = std::min(lowest_, address);
        if (starting_)
          plainBelow_ = address;
        else
          tripped_ = true;
      }
    }
  }

  bool tripped_ = false;
  bool starting_ = false;
  std::uint8_t currentEsa_, previousEsa_;
  int longest_ = 4;
  std::array<int, 256> reachedLength_{};  // how far reach went from each page
  std::uint16_t plainBelow_;
  std::uint16_t lowest_;  // the lowest address reached above page 0, or the bound
  std::bitset<0x10000> reached_;
};

}  // namespace kantelo::emu
