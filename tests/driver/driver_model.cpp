/*
 * Builds an SPC snapshot around a small test driver and reads back from the emulated RAM which
 * commands it took. The program bytes are parsed from the assembly listing at run time, while the
 * addresses are constants here: the entry point, the direct-page cells and the command ring must
 * all match the listing. The log is worked out from the count cell, so both readers depend on the
 * same byte.
 */
#include "driver_model.h"

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace kantelo::test {

namespace {

constexpr std::uint16_t kRing = 0x0300;
constexpr std::uint16_t kStubBlock = 0x1000;
constexpr int kRingEntries = 64;

// Direct-page cells of the model (see the listing).
enum Cell : std::uint8_t {
  kOut0 = 0x04,
  kCount = 0x06,
  kDelay = 0x07,
  kPattern = 0x08,
  kTact = 0x09,
  kLoops = 0x0A
};

bool isHexByte(const std::string& token) {
  // Upper case only, which ends the byte column: E8 is a byte, a lower-case source word is not.
  return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
         std::isxdigit(static_cast<unsigned char>(token[1])) &&
         !std::islower(static_cast<unsigned char>(token[0])) &&
         !std::islower(static_cast<unsigned char>(token[1]));
}

}  // namespace

std::vector<std::uint8_t> driverModelCode() {
  const std::string path = std::string(KANTELO_SOURCE_DIR) + "/tests/driver/driver_model.asm";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> code;
  std::string line;
  while (std::getline(in, line)) {
    // "AAAA: BB BB ...  source": an address, then the bytes in upper-case hex.
    if (line.size() < 5 || line[4] != ':' || !std::isxdigit(static_cast<unsigned char>(line[0]))) continue;
    const unsigned address = std::stoul(line.substr(0, 4), nullptr, 16);
    // Bytes are appended one after another, so a gap would shift the code: after three bytes the
    // next address must be 0203.
    if (address != kDriverModelEntry + code.size()) {
      throw std::runtime_error("listing address out of step: " + line);
    }
    std::istringstream tokens(line.substr(5));
    std::string token;
    while (tokens >> token && isHexByte(token))
      code.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  }
  return code;
}

kantelo::testing::SpcFields driverModelFile(const DriverModelSetup& setup) {
  kantelo::testing::SpcFields f;
  f.game = setup.game;
  f.song = "Driver model";
  f.artist = "Kantelo tests";
  f.PCL = kDriverModelEntry & 0xFF;
  f.PCH = kDriverModelEntry >> 8;
  f.SP = 0xEF;
  // No run of equal bytes anywhere, so the boot stub goes where it is meant to.
  for (std::size_t a = 0; a < f.RAM.size(); ++a) f.RAM[a] = static_cast<std::uint8_t>(a ^ (a >> 8) ^ 0x5A);
  for (std::size_t a = 0; a < 0x100; ++a) f.RAM[kStubBlock + a] = 0;
  // Copied after the fill, so both hold the same bytes.
  for (std::size_t i = 0; i < f.ExtraRAM.size(); ++i) f.ExtraRAM[i] = f.RAM[0xFFC0 + i];
  // The I/O page: timers off, boot ROM off, the snapshot's input ports.
  for (std::size_t a = 0xF0; a <= 0xFF; ++a) f.RAM[a] = 0;
  f.RAM[0xF4] = setup.inputPort0;
  f.RAM[kOut0] = setup.outputPort0;
  // The fill would have left $5C here, and the log would begin with commands nobody sent.
  f.RAM[kCount] = 0;
  f.RAM[0x05] = 0;
  f.RAM[kDelay] = setup.delay;
  f.RAM[kPattern] = setup.pattern;
  f.RAM[kTact] = setup.tact;
  f.RAM[kLoops] = setup.loops;
  const std::vector<std::uint8_t> code = driverModelCode();
  std::copy(code.begin(), code.end(), f.RAM.begin() + kDriverModelEntry);
  // DSP: muted, echo writes off and its buffer away from the code.
  f.DSP[0x6C] = 0x60;  // FLG
  f.DSP[0x6D] = 0x80;  // ESA
  return f;
}

std::ostream& operator<<(std::ostream& os, const LoggedCommand& c) {
  return os << "{" << c.command << ", " << c.p1 << ", " << c.p2 << ", " << c.p3 << "}";
}

int driverModelCount(const emu::Apu& apu) {
  return apu.ram()[kCount];
}

// Oldest first: a count of 70 gives commands 6 to 69. The count is one byte, so after 256 commands
// it is 0 again and the log is empty.
std::vector<LoggedCommand> driverModelLog(const emu::Apu& apu) {
  const int count = driverModelCount(apu);
  const int first = count > kRingEntries ? count - kRingEntries : 0;
  std::vector<LoggedCommand> log;
  for (int n = first; n < count; ++n) {
    // Four bytes an entry: command 69 lies in slot 5, at $0314.
    const std::size_t e = kRing + 4 * static_cast<std::size_t>(n % kRingEntries);
    const auto& ram = apu.ram();
    log.push_back({ram[e] & 0x7F, ram[e + 1], ram[e + 2], ram[e + 3]});
  }
  return log;
}

}  // namespace kantelo::test
