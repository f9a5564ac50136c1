#pragma once
// A flat 64 KiB RAM behind the SPC700 that records every bus cycle, as the single-step suite lists
// them.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "emu/spc700.h"

namespace kantelo::emu::testing {

enum class CycleKind : char { Read = 'R', Write = 'W', Wait = 'I' };

struct Cycle {
  int address;  // -1 for a wait
  int value;    // -1 for a wait
  CycleKind kind;
  bool operator==(const Cycle&) const = default;
};

struct FlatBus {
  std::array<std::uint8_t, 0x10000> ram{};
  std::vector<Cycle> cycles;

  std::uint8_t read(std::uint16_t address) {
    cycles.push_back({address, ram[address], CycleKind::Read});
    return ram[address];
  }
  void write(std::uint16_t address, std::uint8_t value) {
    cycles.push_back({address, value, CycleKind::Write});
    ram[address] = value;
  }
  void idle() { cycles.push_back({-1, -1, CycleKind::Wait}); }
};

// "read $1234=56", "write $1234=56", "read $1234" (value unknown), "wait".
inline std::string describe(const Cycle& c) {
  if (c.kind == CycleKind::Wait) return "wait";
  char text[32];
  std::snprintf(text, sizeof text, "%s $%04X", c.kind == CycleKind::Read ? "read" : "write", c.address);
  std::string out = text;
  if (c.value >= 0) {
    std::snprintf(text, sizeof text, "=%02X", c.value);
    out += text;
  }
  return out;
}

}  // namespace kantelo::emu::testing
