#pragma once
// The board model's costs: what each port call costs the caller on a port board, and the text
// that names them (an environment setting, a command-line option).

#include <optional>
#include <string>
#include <string_view>

namespace kantelo::player {

// Seconds of the caller's time per call.
struct BoardCosts {
  // No byte access is quicker than this, whatever the costs say: the APU's port is a bus cycle away
  // even from the console's own CPU (0.28 us at 3.58 MHz). The bounded waits that count their
  // reads (513 of them) rely on it: an instant host would give the APU no time to answer them.
  static constexpr double kMinAccess = 0.25e-6;

  double access = 0.0;   // ReadSPC700, WriteSPC700, ResetAPU: one byte-port access
  double block16 = 0.0;  // Write16bytes at the least (its 16 handshakes may take longer)
  double wp0i = 0.0;     // WriteSPC700_WP0I at the least

  // A parallel-port board: each byte access is a few register accesses of the printer port (the
  // byte out, the port's number and a strobe on the control lines, or two nibbles in through the
  // status lines), and each of those costs about 0.5 us on the ISA or LPC bus whatever the CPU's
  // speed: 1.5 us an access. Write16bytes makes three accesses a byte (value, index, echo) and
  // WriteSPC700_WP0I three: 72 us and 4.5 us at the least.
  static BoardCosts parallelPort() { return {1.5e-6, 72e-6, 4.5e-6}; }
  // The same cost for every call, as a test's table gives it.
  static BoardCosts perCall(double seconds) { return {seconds, seconds, seconds}; }
};

// The environment setting that chooses the board model of the virtual APU's port library.
inline constexpr const char* kBoardEnvironment = "KANTELO_BOARD";

// "parallel": the parallel-port board; "off": no board model (the fixed APU cycles per call);
// "A" or "A,B,W": microseconds per byte access, and per Write16bytes and WriteSPC700_WP0I (each A
// when left out). Throws std::invalid_argument, naming the text, for anything else.
std::optional<BoardCosts> parseBoard(std::string_view text);
// The text parseBoard reads back to the same costs.
std::string boardText(const std::optional<BoardCosts>& costs);

}  // namespace kantelo::player
