// The independent single-step suite: every case of every opcode, over a flat 64 KiB RAM. Each case
// checks the registers and memory after one instruction and, cycle by cycle, the bus activity,
// which proves the timing exact. Every case runs twice: by step, and by the threaded run loop, so
// that the suite is also the contract of that fast path (see Spc700::run): each of its 256 opcode
// handlers must do what step does.
//
// SLEEP ($EF) and STOP ($FF) halt the real chip; the suite's generator models them as a 7-cycle
// no-op instead. For those two the case checks the start of the bus activity (the opcode fetch,
// the dummy read and the wait the chip makes before it halts), the registers and memory, and that
// the core then stays halted, spending idle cycles and touching nothing.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "emu/disassembler.h"
#include "emu/spc700.inl"
#include "emu/spc700_table.h"
#include "flat_bus.h"
#include "support/shared_data.h"

namespace kantelo::emu {
namespace {

using testing::Cycle;
using testing::CycleKind;
using testing::FlatBus;

std::string readGzip(const std::filesystem::path& path) {
#ifdef _WIN32
  gzFile file = gzopen_w(path.c_str(), "rb");  // Windows keeps paths wide
#else
  gzFile file = gzopen(path.c_str(), "rb");
#endif
  if (!file) return {};
  std::string text;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  gzclose(file);
  return text;
}

Spc700Regs regsOf(const nlohmann::json& state) {
  return {state["pc"].get<std::uint16_t>(), state["a"].get<std::uint8_t>(),
          state["x"].get<std::uint8_t>(),   state["y"].get<std::uint8_t>(),
          state["sp"].get<std::uint8_t>(),  state["psw"].get<std::uint8_t>()};
}

std::string describe(const Spc700Regs& r) {
  char text[64];
  std::snprintf(text, sizeof text, "PC=%04X A=%02X X=%02X Y=%02X SP=%02X PSW=%02X", r.pc, r.a, r.x, r.y, r.sp,
                r.psw);
  return text;
}

Cycle cycleOf(const nlohmann::json& entry) {
  const std::string& kind = entry[2].get_ref<const std::string&>();
  const CycleKind k = kind == "read" ? CycleKind::Read : kind == "write" ? CycleKind::Write : CycleKind::Wait;
  return {entry[0].is_null() ? -1 : entry[0].get<int>(), entry[1].is_null() ? -1 : entry[1].get<int>(), k};
}

// A dummy read of unknown value matches any value the bus gave.
bool matches(const Cycle& expected, const Cycle& actual) {
  return expected.kind == actual.kind && expected.address == actual.address &&
         (expected.value < 0 || expected.value == actual.value);
}

// The opcode table must agree with the core: its base cycle count is what the instruction takes
// unless a branch is taken (two more), and its length is how far PC moves unless control goes
// elsewhere.
std::string checkTable(const Spc700Opcode& op, std::size_t cycles, std::uint16_t advance) {
  const bool branches = std::strchr(op.operands, 'r') != nullptr;
  const bool taken = branches && cycles == op.cycles + 2u;
  if (cycles != op.cycles && !taken) return "  table says " + std::to_string(op.cycles) + " cycles\n";
  static const std::set<std::string> jumps = {"JMP", "CALL", "PCALL", "TCALL", "BRK", "RET", "RETI", "BRA"};
  if (!taken && !jumps.contains(op.mnemonic) && advance != op.length)
    return "  table says " + std::to_string(op.length) + " bytes\n";
  return {};
}

// The two ways the core runs instructions: step, one call each, and run, the threaded loop that
// songs run on, whose every opcode has a dispatch of its own.
enum class Runner { Step, Run };

// run makes its bus from the arguments it is given: this one passes every cycle on to a FlatBus.
// Not inlined: run inlines everything else into its 256 opcodes, and the FlatBus's recording in
// each of their cycles took GCC minutes to compile.
struct FlatBusRef {
  FlatBus& bus;
  [[gnu::noinline]] std::uint8_t read(std::uint16_t address) { return bus.read(address); }
  [[gnu::noinline]] void write(std::uint16_t address, std::uint8_t value) { bus.write(address, value); }
  [[gnu::noinline]] void idle() { bus.idle(); }
};

// Runs one case; returns what differs, or "" when the core agrees with the hardware.
std::string runCase(const nlohmann::json& test, int opcode, Runner runner) {
  const bool halts = opcode == 0xEF || opcode == 0xFF;
  FlatBus bus;
  const nlohmann::json& initial = test["initial"];
  const nlohmann::json& final = test["final"];
  for (const auto& cell : initial["ram"]) bus.ram[cell[0].get<std::uint16_t>()] = cell[1].get<std::uint8_t>();
  const Spc700Regs start = regsOf(initial);
  const std::string text = disassemble(start.pc, [&](std::uint16_t a) { return bus.ram[a]; });
  Spc700Regs got = start;
  bool halted = false;
  if (runner == Runner::Step) {
    Spc700<FlatBus> cpu(bus, start, false);
    cpu.step();
    got = cpu.r;
    halted = cpu.halted();
  } else {
    int instructions = 0;
    const Spc700RunEnd ran = Spc700<FlatBusRef>::run(
        start, false, [&instructions](FlatBusRef&, std::uint16_t) { return instructions++ == 0; }, bus);
    got = ran.regs;
    halted = ran.halted;
  }

  std::ostringstream out;
  const Spc700Regs want = regsOf(final);
  if (std::tie(want.pc, want.a, want.x, want.y, want.sp, want.psw) !=
      std::tie(got.pc, got.a, got.x, got.y, got.sp, got.psw))
    out << "  registers " << describe(got) << ", want " << describe(want) << "\n";
  for (const auto& cell : final["ram"]) {
    const auto address = cell[0].get<std::uint16_t>();
    const auto value = cell[1].get<int>();
    if (bus.ram[address] != value) {
      char line[64];
      std::snprintf(line, sizeof line, "  RAM $%04X=%02X, want %02X\n", address, bus.ram[address], value);
      out << line;
    }
  }
  const nlohmann::json& cycles = test["cycles"];
  const std::size_t expectedCount = halts ? 3 : cycles.size();
  if (bus.cycles.size() != expectedCount)
    out << "  " << bus.cycles.size() << " cycles, want " << expectedCount << "\n";
  for (std::size_t i = 0; i < std::min(expectedCount, bus.cycles.size()); ++i) {
    const Cycle want = cycleOf(cycles[i]);
    if (!matches(want, bus.cycles[i]))
      out << "  cycle " << i << ": " << describe(bus.cycles[i]) << ", want " << describe(want) << "\n";
  }
  out << checkTable(kSpc700Opcodes[opcode], bus.cycles.size(), static_cast<std::uint16_t>(got.pc - start.pc));
  if (halts) {
    if (!halted) out << "  not halted\n";
    bus.cycles.clear();
    Spc700<FlatBus> cpu(bus, got, halted);
    cpu.step();
    const bool stayed = bus.cycles.size() == 1 && bus.cycles[0].kind == CycleKind::Wait &&
                        cpu.r.pc == got.pc && cpu.r.psw == got.psw;
    if (!stayed) out << "  a halted step did more than wait\n";
  }
  if (out.tellp() == 0) return {};
  const char* how = runner == Runner::Step ? "step" : "run";
  return test["name"].get<std::string>() + " (" + how + ")  " + describe(start) + "  " + text + "\n" +
         out.str();
}

class Opcode : public ::testing::TestWithParam<int> {};

TEST_P(Opcode, ByStepAndByThreadedRun) {
  KANTELO_REQUIRE_SHARED("spc700-tests");
  char name[16];
  std::snprintf(name, sizeof name, "%02x.json.gz", GetParam());
  const std::string text = readGzip(::kantelo::testing::sharedDir() / "spc700-tests" / name);
  ASSERT_FALSE(text.empty()) << "cannot read " << name;
  const nlohmann::json tests = nlohmann::json::parse(text);
  ASSERT_EQ(tests.size(), 1000u);
  int failures = 0;
  std::string report;
  for (const auto& test : tests)
    for (const Runner runner : {Runner::Step, Runner::Run}) {
      const std::string fault = runCase(test, GetParam(), runner);
      if (fault.empty()) continue;
      if (++failures <= 5) report += fault;
    }
  EXPECT_EQ(failures, 0) << "first failing cases:\n" << report;
}

INSTANTIATE_TEST_SUITE_P(SingleStep, Opcode, ::testing::Range(0, 256),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "0x%02X", info.param);
                           return std::string(name);
                         });

}  // namespace
}  // namespace kantelo::emu
