#pragma once
// The driver model (driver_model.asm) inside a synthetic SPC file, and what it logged.

#include <cstdint>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "upload/load_fixture.h"

namespace kantelo::test {

struct DriverModelSetup {
  std::string game = "Star Ocean";
  std::uint8_t inputPort0 = 0x00;   // the snapshot's port 0 byte ($F4): the last toggle taken
  std::uint8_t outputPort0 = 0x00;  // what the model first shows on output port 0
  std::uint8_t pattern = 7;
  std::uint8_t tact = 4;
  std::uint8_t loops = 2;
  std::uint8_t delay = 10;  // turns of the delay loop before an acknowledge
};

// The SPC file of the model: its code at $0200, started there; every other byte of RAM differs
// from its neighbours except a zeroed block at $1000 for the boot stub; DSP muted, echo writes off.
kantelo::testing::SpcFields driverModelFile(const DriverModelSetup& setup = {});

// The model's code, assembled from the listing.
std::vector<std::uint8_t> driverModelCode();
inline constexpr std::uint16_t kDriverModelEntry = 0x0200;

struct LoggedCommand {
  int command;  // port 0 without the toggle
  int p1, p2, p3;
  bool operator==(const LoggedCommand&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LoggedCommand& c);

// Every command the model took since it started (at most the ring's 64).
std::vector<LoggedCommand> driverModelLog(const emu::Apu& apu);
// The number of commands it took (mod 256).
int driverModelCount(const emu::Apu& apu);

}  // namespace kantelo::test
