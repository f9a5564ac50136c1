#pragma once
// The SPC700, the APU's 8-bit CPU, cycle by cycle.
//
// The core talks to the rest of the APU through a Bus with three calls, each of them exactly one
// CPU cycle, made in the order the chip drives its bus:
//   std::uint8_t read(std::uint16_t address);   // includes the dummy reads the chip makes
//   void write(std::uint16_t address, std::uint8_t value);
//   void idle();                                 // an internal cycle with no bus address
// The number of calls an instruction makes is its cycle count, so whoever owns the bus can drive
// timers and the DSP from it. The bus is a template parameter so its calls inline into the opcode
// switch; the definitions live in spc700.inl, included by whoever instantiates Spc700<TheirBus>.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

// The run loops inline every helper and bus call of the opcode switch. With the sanitizers'
// checks in each of them that makes a function GCC takes many minutes to compile, so their builds
// (ASan and UBSan always come together here) leave the inlining to the compiler.
#if defined(__SANITIZE_ADDRESS__)
#define KANTELO_FLATTEN
#else
#define KANTELO_FLATTEN [[gnu::flatten]]
#endif

namespace kantelo::emu {

struct Spc700Regs {
  std::uint16_t pc;
  std::uint8_t a, x, y, sp, psw;
};

// Where Spc700::run leaves the CPU, and whether it stopped for a step (see PlainFetchBus).
struct Spc700RunEnd {
  Spc700Regs regs;
  bool halted;
  bool leftToStep;
};

// Bits of PSW.
enum Spc700Flag : std::uint8_t {
  kFlagC = 0x01,  // carry
  kFlagZ = 0x02,  // zero
  kFlagI = 0x04,  // interrupt enable (no interrupt line is wired in the APU)
  kFlagH = 0x08,  // half carry, out of bit 3
  kFlagB = 0x10,  // set by BRK
  kFlagP = 0x20,  // direct page at $01xx instead of $00xx
  kFlagV = 0x40,  // signed overflow
  kFlagN = 0x80,  // negative
};

// Whether the opcode may go on elsewhere than at the next instruction: the branches (BBS, BBC,
// CBNE and DBNZ among them), JMP, CALL, PCALL, TCALL, BRK, RET and RETI.
constexpr bool spc700Jumps(std::uint8_t opcode) {
  constexpr std::uint8_t kOthers[] = {0x0F, 0x1F, 0x2E, 0x2F, 0x3F, 0x4F, 0x5F, 0x6E, 0x6F, 0x7F, 0xDE, 0xFE};
  for (const std::uint8_t other : kOthers)
    if (opcode == other) return true;
  // TCALL n, BBS and BBC, and the eight conditional branches.
  return (opcode & 0x0F) == 0x01 || (opcode & 0x0F) == 0x03 || (opcode & 0x1F) == 0x10;
}

// A bus with plain fetches: where its RAM is plain (a read has no effect but its cycle), the run
// fetches through fetchPlain(address). runsPlainFrom(pc) says whether the code from pc on can run
// so for a while: whether every instruction up to the next time the run asks more() lies in plain
// RAM as long as none of them jumps. The run asks it where it starts and after each jump, and the
// bus where more() finds the clock at its deadline: there it answers false and leaves
// takeStepRequest() true for the run to return.
template <class Bus>
concept PlainFetchBus = requires(Bus& bus, std::uint16_t address) {
  { Bus::runsPlainFrom(address) } -> std::same_as<bool>;
  { bus.fetchPlain(address) } -> std::same_as<std::uint8_t>;
  { bus.takeStepRequest() } -> std::same_as<bool>;
};

// BusRef: how the core holds its bus, by reference by default. Spc700::run holds it by value (see
// there).
template <class Bus, class BusRef = Bus&>
class Spc700 {
 public:
  explicit Spc700(Bus& bus) : bus_(bus) {}
  // Resumes a CPU whose state was kept elsewhere.
  Spc700(Bus& bus, const Spc700Regs& regs, bool halted) : r(regs), bus_(bus), halted_(halted) {}
  // As above, with a bus of its own made from busArgs.
  template <class... BusArgs>
  Spc700(const Spc700Regs& regs, bool halted, std::in_place_t, BusArgs&&... busArgs)
      : r(regs), bus_(std::forward<BusArgs>(busArgs)...), halted_(halted) {}

  // The registers as they stand between two calls of step, runWhile, run or reset.
  Spc700Regs r{};

  // True after SLEEP or STOP: nothing but a reset wakes the CPU in the APU.
  bool halted() const { return halted_; }
  // spc700.inl: runs one instruction, or one idle cycle while halted.
  KANTELO_FLATTEN void step();
  // spc700.inl: steps for as long as more() says, asked before each step: one loop around the
  // opcode switch, for the long runs where a call per instruction would cost more than the work.
  template <class More>
  KANTELO_FLATTEN void runWhile(More more);
  // spc700.inl: as runWhile, for the longest runs, with more(bus, pc) asked before each step. The CPU
  // is taken from regs and halted and given back in the result; the Bus is made from busArgs for the length
  // of the call. Both are locals of this one function, so that their state stays in machine registers, and
  // each opcode ends in a jump of its own to the next, which the branch predictor foresees better than the
  // one jump of a switch: the CPU alone takes about a quarter less time.
  //
  // On a bus with plain fetches (PlainFetchBus), the run reads each instruction's opcode and
  // operands straight from RAM, and stops where the code may come to fetch elsewhere (in page 0,
  // which holds the I/O page, or in the boot ROM) to leave it to step: then it returns true.
  //
  //   Invariant of the threaded run: it is step, instruction after instruction: each opcode's
  //   handler leaves the registers and memory step leaves, through the same bus calls in the same
  //   order, and more(bus, pc) is asked before each instruction.
  //   Contract: tests/cpu/single_step_test.cpp, SingleStep/Opcode.ByStepAndByThreadedRun: every
  //   case of the single-step suite by step and by run. The plain fetches on the APU's bus are
  //   held to RunLoopContract (see ApuBusRun in apu_bus.h).
  //
  //   The CPU goes in and comes out by value (Spc700RunEnd), so that no pointer to the caller's copy
  //   stays live through the run, holding a machine register the loop's state could use.
  template <class More, class... BusArgs>
  KANTELO_FLATTEN static Spc700RunEnd run(const Spc700Regs& regs, bool halted, More more,
                                          BusArgs&&... busArgs);
  // spc700.inl: loads PC from the reset vector at $FFFE/$FFFF (two bus reads) and sets the other
  // registers to their power-on values: A = X = Y = 0, SP = $EF, PSW = $02 (only Z: direct page 0,
  // interrupts off). Software cannot rely on A, X, Y or SP; the boot ROM sets SP itself.
  void reset();

 private:
  using BinaryOp = std::uint8_t (Spc700::*)(std::uint8_t, std::uint8_t);
  using UnaryOp = std::uint8_t (Spc700::*)(std::uint8_t);

  // spc700.inl: one instruction of a CPU that is not halted, its opcode fetched. Every helper and
  // bus call is inlined into it: calls per instruction cost more than the larger switch. Called with
  // a constant opcode, it folds to that opcode's case.
  [[gnu::always_inline]] void execute(std::uint8_t opcode);

  // spc700_addressing.inl: bus cycles and effective addresses.
  std::uint8_t fetch();
  void dummyRead();  // the chip reads the byte at PC and ignores it
  void idle();
  void idles(int count);
  std::uint16_t dp(std::uint8_t offset) const;
  std::uint16_t fetchDp();
  std::uint16_t fetchDpIndexed(std::uint8_t index);
  std::uint16_t fetchAbs();
  std::uint16_t fetchAbsIndexed(std::uint8_t index);
  std::uint16_t fetchIndirectX();
  std::uint16_t fetchIndirectY();
  std::uint16_t fetchMemBit(std::uint8_t& bit);
  std::uint16_t readPointer(std::uint8_t offset);
  std::uint16_t readWord(bool wait);
  void push(std::uint8_t value);
  std::uint8_t pop();
  void pushPc();
  void loadPc(std::uint16_t address);

  // spc700_alu.inl: the arithmetic and the flags it leaves.
  void unpackFlags();
  void packFlags();
  std::uint8_t psw() const;
  void setPsw(std::uint8_t value);
  bool flagN() const { return (nz_ & 0x180) != 0; }
  bool flagZ() const { return (nz_ & 0xFF) == 0; }
  void setFlag(std::uint8_t flag, bool on);
  std::uint8_t nz(std::uint8_t value);
  void nz16(std::uint16_t value);
  std::uint8_t opOr(std::uint8_t a, std::uint8_t b);
  std::uint8_t opAnd(std::uint8_t a, std::uint8_t b);
  std::uint8_t opEor(std::uint8_t a, std::uint8_t b);
  std::uint8_t opCmp(std::uint8_t a, std::uint8_t b);
  std::uint8_t opAdc(std::uint8_t a, std::uint8_t b);
  std::uint8_t opSbc(std::uint8_t a, std::uint8_t b);
  std::uint8_t opLd(std::uint8_t a, std::uint8_t b);
  std::uint8_t opAsl(std::uint8_t v);
  std::uint8_t opLsr(std::uint8_t v);
  std::uint8_t opRol(std::uint8_t v);
  std::uint8_t opRor(std::uint8_t v);
  std::uint8_t opInc(std::uint8_t v);
  std::uint8_t opDec(std::uint8_t v);
  std::uint16_t addw(std::uint16_t a, std::uint16_t b);
  std::uint16_t subw(std::uint16_t a, std::uint16_t b);
  void cmpw(std::uint16_t a, std::uint16_t b);
  std::uint16_t ya() const { return static_cast<std::uint16_t>(r.y << 8 | r.a); }
  void setYa(std::uint16_t value);
  void mul();
  void div();
  void daa();
  void das();

  // spc700_instructions.inl: the instruction patterns the opcode switch is made of.
  template <BinaryOp Op>
  void aluImm(std::uint8_t& reg);
  template <BinaryOp Op>
  void aluRead(std::uint8_t& reg, std::uint16_t address);
  template <BinaryOp Op, bool WriteBack>
  void aluMemory(std::uint16_t address, std::uint8_t operand);
  template <BinaryOp Op, bool WriteBack>
  void aluDpDp();
  template <BinaryOp Op, bool WriteBack>
  void aluDpImm();
  template <BinaryOp Op, bool WriteBack>
  void aluXY();
  void store(std::uint16_t address, std::uint8_t value);
  void storeIndirectY(std::uint8_t value);
  void movDpDp();
  void movDpImm();
  template <UnaryOp Op>
  void modify(std::uint16_t address);
  template <UnaryOp Op>
  void modifyReg(std::uint8_t& reg);
  void transfer(std::uint8_t& to, std::uint8_t from);
  void branch(bool taken);
  void branchOnBit(std::uint8_t bit, bool set);
  void cbne(std::uint16_t address);
  void dbnzDp();
  void dbnzY();
  void setBit(std::uint8_t bit, bool set);
  void testAndSet(bool set);
  bool readMemBit();
  void storeCarryBit();
  void notBit();
  void incw(int delta);
  void movwStore();
  void pushReg(std::uint8_t value);
  void popReg(std::uint8_t& reg);
  void call();
  void pcall();
  void tcall(std::uint8_t n);
  void brk();
  void ret(bool restorePsw);
  void halt();

  template <class, class>
  friend class Spc700;

  // Whether fetch and dummyRead take the plain path: only in run, which checks where the code it
  // runs lies (see PlainFetchBus).
  static constexpr bool kPlainFetch = !std::is_reference_v<BusRef> && PlainFetchBus<Bus>;
  bool fetchesElsewhere() const {
    if constexpr (kPlainFetch)
      return !Bus::runsPlainFrom(r.pc);
    else
      return false;
  }

  BusRef bus_;
  bool halted_ = false;  // after SLEEP or STOP
  // Nearly every instruction sets N and Z, and many set C, but few read them; every direct-page
  // address is made from P. While instructions run, these four live here instead of in r.psw, whose
  // bits for them are stale meanwhile: unpackFlags and packFlags move them at the start and end of
  // step, runWhile and run.
  //   nz_:         the last result that set N and Z. Z is set when its low byte is 0; N is its bit
  //                7, or bit 8 for a PSW loaded with N set (so that N and Z can both be set).
  //   c_:          C, 0 or 1.
  //   directPage_: P as the direct page's base, $0000 or $0100.
  unsigned nz_ = 0;
  unsigned c_ = 0;
  std::uint16_t directPage_ = 0;
};

}  // namespace kantelo::emu
