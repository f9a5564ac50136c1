// The virtual APU's speed: a whole upload through the in-process port library, and the cycles per
// second of the APU (CPU, timers, S-DSP clock) on a mixed-instruction loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "../tests/emu/ipl_host.h"
#include "player/backends/virtual_apu_port.h"

namespace kantelo::emu {
namespace {

std::vector<std::uint8_t> image() {
  std::vector<std::uint8_t> ram(0x10000);
  unsigned x = 1;
  for (auto& b : ram) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  ram[0x0400] = 0x2F;  // BRA $, where the upload jumps
  ram[0x0401] = 0xFE;
  return ram;
}

// 65,518 bytes as a load sends them: $0002-$00EF by the byte handshake, $0100-$FFBF in 16-byte
// calls, $FFC0-$FFFF one byte a call, then the jump kick.
void BM_BootRomUpload(benchmark::State& state) {
  const auto ram = image();
  player::VirtualApuPort port;
  for (auto _ : state) {
    port.ResetAPU();
    testing::IplHost host(port);
    bool ok = host.open() && host.send({ram.data() + 0x0002, 0xEE}) && host.kickBlock(0x0100);
    port.SetPort0(0);
    for (std::size_t a = 0x0100; a < 0xFFC0; a += 16) {
      Block16 block;
      std::copy_n(ram.begin() + static_cast<std::ptrdiff_t>(a), 16, block.begin());
      ok = ok && port.Write16bytes(block) == 0;
    }
    for (std::size_t a = 0xFFC0; a < 0x10000; ++a) ok = ok && port.WriteSPC700_WP0I(1, ram[a]) == 0;
    port.WriteSPC700(3, 0x04);
    port.WriteSPC700(2, 0x00);
    port.WriteSPC700(1, 0);
    port.WriteSPC700(0, 1);
    ok = ok && host.waitFor(0, 1);
    if (!ok) state.SkipWithError("upload failed");
  }
  state.counters["bytes"] = 65518;
  state.counters["apu_cycles"] =
      static_cast<double>(port.apu().cycles()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BootRomUpload)->Unit(benchmark::kMillisecond);

// ALU, memory, 16-bit, multiply/divide, bit and branch instructions, with timer reads.
const std::uint8_t kMixedLoop[] = {
    0x8F, 0x01, 0xFA,  // MOV $FA,#1
    0x8F, 0x01, 0xF1,  // MOV $F1,#1
    0xE8, 0x13,        // loop: MOV A,#$13
    0x8D, 0x07,        // MOV Y,#7
    0xCF,              // MUL YA
    0x7A, 0x20,        // ADDW YA,$20
    0xDA, 0x20,        // MOVW $20,YA
    0xCD, 0x05,        // MOV X,#5
    0x9E,              // DIV YA,X
    0x84, 0x22,        // ADC A,$22
    0xC4, 0x22,        // MOV $22,A
    0xE4, 0xFD,        // MOV A,$FD
    0x1C,              // ASL A
    0x0B, 0x23,        // ASL $23
    0x02, 0x24,        // SET1 $24.0
    0xAB, 0x25,        // INC $25
    0xF5, 0x00, 0x03,  // MOV A,$0300+X
    0xD5, 0x00, 0x04,  // MOV $0400+X,A
    0x3D,              // INC X
    0x6E, 0x26, 0xDD,  // DBNZ $26,loop
    0x2F, 0xDB,        // BRA loop
};

void BM_ApuCyclesPerSecond(benchmark::State& state) {
  Apu apu;
  std::copy(std::begin(kMixedLoop), std::end(kMixedLoop), apu.ram().begin() + 0x0200);
  apu.regs().pc = 0x0200;
  constexpr std::uint64_t kSlice = 1'024'000;  // one second of APU time
  std::uint64_t cycles = 0;
  for (auto _ : state) {
    const std::uint64_t before = apu.cycles();
    apu.run(kSlice);
    cycles += apu.cycles() - before;
  }
  state.counters["cycles_per_s"] =
      benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(cycles) / kSpc700ClockHz, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ApuCyclesPerSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kantelo::emu
