#pragma once
// The S-DSP as the rest of the virtual APU sees it. The system reaches it through $F2/$F3 and
// advances it by one output sample every 32 SPC700 cycles.

#include <array>
#include <cstdint>

namespace kantelo::emu {

class Dsp {
 public:
  // ram: the APU's 64 KiB audio RAM, which the DSP reads (samples, directory) and writes (echo).
  explicit Dsp(std::uint8_t* ram) : ram_(ram) {}

  void reset();
  // Register access as the CPU sees it through $F3; address is $00-$7F.
  std::uint8_t read(std::uint8_t address) const;
  void write(std::uint8_t address, std::uint8_t value);
  // Advances by one 32 kHz sample (32 SPC700 cycles) and returns its stereo output.
  void runSample(std::int16_t& left, std::int16_t& right);

  const std::array<std::uint8_t, 128>& registers() const { return regs_; }

 private:
  std::uint8_t* ram_;
  std::array<std::uint8_t, 128> regs_{};
};

}  // namespace kantelo::emu
