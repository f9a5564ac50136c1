// Emulated SPC700 cycles per second of the bare core over a flat RAM bus, on a loop that mixes
// loads, stores, ALU and word arithmetic, MUL, stack, call/return and branches. The figure is the
// "items_per_second" counter: one item is one emulated cycle.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "emu/spc700.inl"

namespace kantelo::emu {
namespace {

struct CountingBus {
  std::array<std::uint8_t, 0x10000> ram{};
  std::uint64_t cycles = 0;

  std::uint8_t read(std::uint16_t address) {
    ++cycles;
    return ram[address];
  }
  void write(std::uint16_t address, std::uint8_t value) {
    ++cycles;
    ram[address] = value;
  }
  void idle() { ++cycles; }
};

// Assembled at $0200; the subroutine sits at $0230.
constexpr std::uint8_t kLoop[] = {
    0xE8, 0x12,        // MOV A,#$12
    0x84, 0x20,        // ADC A,$20
    0xC4, 0x21,        // MOV $21,A
    0xCD, 0x05,        // MOV X,#$05
    0xE7, 0x30,        // MOV A,[$30+X]
    0xAB, 0x22,        // INC $22
    0xBA, 0x20,        // MOVW YA,$20
    0x7A, 0x24,        // ADDW YA,$24
    0xCF,              // MUL YA
    0xD5, 0x00, 0x10,  // MOV !$1000+X,A
    0x68, 0x33,        // CMP A,#$33
    0x1C,              // ASL A
    0x2D,              // PUSH A
    0xAE,              // POP A
    0x3F, 0x30, 0x02,  // CALL $0230
    0x8D, 0x03,        // MOV Y,#$03
    0xFE, 0xFE,        // DBNZ Y,$021E
    0x5F, 0x00, 0x02,  // JMP $0200
};
constexpr std::uint8_t kSubroutine[] = {
    0x9F,        // XCN A
    0xE2, 0x40,  // SET1 $40.7
    0x6F,        // RET
};

void BM_Spc700MixedLoop(benchmark::State& state) {
  CountingBus bus;
  std::copy(std::begin(kLoop), std::end(kLoop), bus.ram.begin() + 0x0200);
  std::copy(std::begin(kSubroutine), std::end(kSubroutine), bus.ram.begin() + 0x0230);
  bus.ram[0x35] = 0x00;  // the [$30+X] pointer: $1000
  bus.ram[0x36] = 0x10;
  Spc700<CountingBus> cpu(bus);
  cpu.r = {0x0200, 0, 0, 0, 0xEF, 0};
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) cpu.step();
    benchmark::DoNotOptimize(cpu.r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(bus.cycles));
}
BENCHMARK(BM_Spc700MixedLoop);

}  // namespace
}  // namespace kantelo::emu
