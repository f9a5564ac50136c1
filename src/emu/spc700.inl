// Definitions of Spc700<Bus>: include this where the core is instantiated with a bus.
#pragma once

#include <utility>

#include "emu/spc700.h"
#include "emu/spc700_addressing.inl"
#include "emu/spc700_alu.inl"
#include "emu/spc700_instructions.inl"

namespace kantelo::emu {

template <class Bus, class BusRef>
void Spc700<Bus, BusRef>::reset() {
  loadPc(0xFFFE);
  r.a = r.x = r.y = 0;
  r.sp = 0xEF;
  r.psw = kFlagZ;
  halted_ = false;
}

template <class Bus, class BusRef>
void Spc700<Bus, BusRef>::step() {
  if (halted_) {
    bus_.idle();
    return;
  }
  unpackFlags();
  execute(fetch());
  packFlags();
}

template <class Bus, class BusRef>
template <class More>
void Spc700<Bus, BusRef>::runWhile(More more) {
  // Only SLEEP and STOP set halted_: tested right after the instruction, it stays a test in their
  // case of the switch alone.
  if (!halted_) {
    unpackFlags();
    while (more()) {
      execute(fetch());
      if (halted_) break;
    }
    packFlags();
  }
  if (halted_)
    while (more()) bus_.idle();
}

// The dispatch is threaded: every opcode has a label (GCC's labels as values) where it runs its
// case of the switch and then jumps to the next opcode's label through a table. A switch ends all
// cases in one indirect jump, which must guess the next opcode from the global branch history
// alone; with a jump per opcode the guess also knows the opcode before, and songs run the same
// sequences of instructions over and over. A function that takes labels' addresses cannot be
// inlined, hence the CPU and the bus made here rather than passed in.
template <class Bus, class BusRef>
template <class More, class... BusArgs>
Spc700RunEnd Spc700<Bus, BusRef>::run(const Spc700Regs& regs, bool halted, More more, BusArgs&&... busArgs) {
  // The bus is a part of the CPU object rather than a local it refers to: a local whose address is
  // held elsewhere stays in memory, clock and all, where a load and a store would go with every cycle.
  Spc700<Bus, Bus> cpu(regs, halted, std::in_place, std::forward<BusArgs>(busArgs)...);
  Bus& bus = cpu.bus_;
  // Whether more() said no for a step rather than for the end of the run (see PlainFetchBus).
  const auto stepRequested = [&bus] {
    if constexpr (Spc700<Bus, Bus>::kPlainFetch)
      return bus.takeStepRequest();
    else
      return false;
  };
  bool leftToStep = false;
  if (!cpu.halted_) {
    cpu.unpackFlags();
    // clang-format off
    // The 256 opcodes as 16 rows of 16: X(00) X(01) ... X(FF).
#define KANTELO_SPC700_ROW(X, h)                                                       \
    X(h##0) X(h##1) X(h##2) X(h##3) X(h##4) X(h##5) X(h##6) X(h##7)                    \
    X(h##8) X(h##9) X(h##A) X(h##B) X(h##C) X(h##D) X(h##E) X(h##F)
#define KANTELO_SPC700_OPCODES(X)                                                      \
    KANTELO_SPC700_ROW(X, 0) KANTELO_SPC700_ROW(X, 1) KANTELO_SPC700_ROW(X, 2)         \
    KANTELO_SPC700_ROW(X, 3) KANTELO_SPC700_ROW(X, 4) KANTELO_SPC700_ROW(X, 5)         \
    KANTELO_SPC700_ROW(X, 6) KANTELO_SPC700_ROW(X, 7) KANTELO_SPC700_ROW(X, 8)         \
    KANTELO_SPC700_ROW(X, 9) KANTELO_SPC700_ROW(X, A) KANTELO_SPC700_ROW(X, B)         \
    KANTELO_SPC700_ROW(X, C) KANTELO_SPC700_ROW(X, D) KANTELO_SPC700_ROW(X, E)         \
    KANTELO_SPC700_ROW(X, F)
#define KANTELO_SPC700_LABEL_ADDRESS(n) &&op##n,
    static const void* const kLabels[256] = {KANTELO_SPC700_OPCODES(KANTELO_SPC700_LABEL_ADDRESS)};
    // Where the code lies is asked at the start and after jumps; between them the bus asks it at
    // its deadlines, which come often enough that straight-line code cannot get past the margin of
    // runsPlainFrom in between.
#define KANTELO_SPC700_NEXT(checked)                                                   \
    if (!more(bus, cpu.r.pc)) goto stopped;                                            \
    if ((checked) && cpu.fetchesElsewhere()) [[unlikely]] goto notPlain;               \
    goto *kLabels[cpu.fetch()];
    // Only SLEEP and STOP set halted_: the test folds away in every other opcode's label.
#define KANTELO_SPC700_LABEL(n)                                                        \
  op##n:                                                                               \
    cpu.execute(0x##n);                                                                \
    if (cpu.halted_) goto stopped;                                                     \
    KANTELO_SPC700_NEXT(spc700Jumps(0x##n))
    KANTELO_SPC700_NEXT(true)  // to the first opcode
    KANTELO_SPC700_OPCODES(KANTELO_SPC700_LABEL)
#undef KANTELO_SPC700_LABEL
#undef KANTELO_SPC700_NEXT
#undef KANTELO_SPC700_LABEL_ADDRESS
#undef KANTELO_SPC700_OPCODES
#undef KANTELO_SPC700_ROW
  notPlain:
    leftToStep = true;
  stopped:
    if (stepRequested()) leftToStep = true;
    cpu.packFlags();
    // clang-format on
  }
  // A halted CPU fetches nothing: it idles on through any step request.
  if (cpu.halted_) {
    do {
      while (more(bus, cpu.r.pc)) bus.idle();
    } while (stepRequested());
  }
  return {cpu.r, cpu.halted_, leftToStep};
}

// The opcode map, by groups of like instructions; spc700_table.cpp lists the same opcodes for the
// disassembler. The single-step suite checks every bus cycle of every case against the hardware.
// The switch is laid out as a table, one opcode a line, so clang-format keeps out of it.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::execute(std::uint8_t opcode) {
  using S = Spc700;
  // clang-format off
  switch (opcode) {
    // The ALU rows: OR $0x/$1x, AND $2x/$3x, EOR $4x/$5x, CMP $6x/$7x, ADC $8x/$9x, SBC $Ax/$Bx.
    // With memory on the left, CMP spends the write-back cycle idle.
#define KANTELO_SPC700_ALU_ROW(base, op, stores)                          \
    case base + 0x04: aluRead<op>(r.a, fetchDp()); break;                 \
    case base + 0x05: aluRead<op>(r.a, fetchAbs()); break;                \
    case base + 0x06: dummyRead(); aluRead<op>(r.a, dp(r.x)); break;      \
    case base + 0x07: aluRead<op>(r.a, fetchIndirectX()); break;          \
    case base + 0x08: aluImm<op>(r.a); break;                             \
    case base + 0x09: aluDpDp<op, stores>(); break;                       \
    case base + 0x14: aluRead<op>(r.a, fetchDpIndexed(r.x)); break;       \
    case base + 0x15: aluRead<op>(r.a, fetchAbsIndexed(r.x)); break;      \
    case base + 0x16: aluRead<op>(r.a, fetchAbsIndexed(r.y)); break;      \
    case base + 0x17: aluRead<op>(r.a, fetchIndirectY()); break;          \
    case base + 0x18: aluDpImm<op, stores>(); break;                      \
    case base + 0x19: aluXY<op, stores>(); break;
    KANTELO_SPC700_ALU_ROW(0x00, &S::opOr, true)
    KANTELO_SPC700_ALU_ROW(0x20, &S::opAnd, true)
    KANTELO_SPC700_ALU_ROW(0x40, &S::opEor, true)
    KANTELO_SPC700_ALU_ROW(0x60, &S::opCmp, false)
    KANTELO_SPC700_ALU_ROW(0x80, &S::opAdc, true)
    KANTELO_SPC700_ALU_ROW(0xA0, &S::opSbc, true)
#undef KANTELO_SPC700_ALU_ROW

    // Shifts, rotates, increments and decrements: ASL $0x, ROL $2x, LSR $4x, ROR $6x, DEC $8x,
    // INC $Ax.
#define KANTELO_SPC700_MODIFY_ROW(base, op)                               \
    case base + 0x0B: modify<op>(fetchDp()); break;                       \
    case base + 0x0C: modify<op>(fetchAbs()); break;                      \
    case base + 0x1B: modify<op>(fetchDpIndexed(r.x)); break;             \
    case base + 0x1C: modifyReg<op>(r.a); break;
    KANTELO_SPC700_MODIFY_ROW(0x00, &S::opAsl)
    KANTELO_SPC700_MODIFY_ROW(0x20, &S::opRol)
    KANTELO_SPC700_MODIFY_ROW(0x40, &S::opLsr)
    KANTELO_SPC700_MODIFY_ROW(0x60, &S::opRor)
    KANTELO_SPC700_MODIFY_ROW(0x80, &S::opDec)
    KANTELO_SPC700_MODIFY_ROW(0xA0, &S::opInc)
#undef KANTELO_SPC700_MODIFY_ROW
    case 0x1D: modifyReg<&S::opDec>(r.x); break;
    case 0x3D: modifyReg<&S::opInc>(r.x); break;
    case 0xDC: modifyReg<&S::opDec>(r.y); break;
    case 0xFC: modifyReg<&S::opInc>(r.y); break;

    // Column $x1: TCALL n; $x2: SET1/CLR1 dp.bit; $x3: BBS/BBC dp.bit,rel.
#define KANTELO_SPC700_BIT_ROW(n)                                         \
    case n * 0x10 + 0x01: tcall(n); break;                                \
    case n * 0x10 + 0x02: setBit(n / 2, n % 2 == 0); break;               \
    case n * 0x10 + 0x03: branchOnBit(n / 2, n % 2 == 0); break;
    KANTELO_SPC700_BIT_ROW(0x0) KANTELO_SPC700_BIT_ROW(0x1) KANTELO_SPC700_BIT_ROW(0x2)
    KANTELO_SPC700_BIT_ROW(0x3) KANTELO_SPC700_BIT_ROW(0x4) KANTELO_SPC700_BIT_ROW(0x5)
    KANTELO_SPC700_BIT_ROW(0x6) KANTELO_SPC700_BIT_ROW(0x7) KANTELO_SPC700_BIT_ROW(0x8)
    KANTELO_SPC700_BIT_ROW(0x9) KANTELO_SPC700_BIT_ROW(0xA) KANTELO_SPC700_BIT_ROW(0xB)
    KANTELO_SPC700_BIT_ROW(0xC) KANTELO_SPC700_BIT_ROW(0xD) KANTELO_SPC700_BIT_ROW(0xE)
    KANTELO_SPC700_BIT_ROW(0xF)
#undef KANTELO_SPC700_BIT_ROW

    // Branches.
    case 0x10: branch(!flagN()); break;
    case 0x30: branch(flagN()); break;
    case 0x50: branch(!(r.psw & kFlagV)); break;
    case 0x70: branch(r.psw & kFlagV); break;
    case 0x90: branch(!c_); break;
    case 0xB0: branch(c_); break;
    case 0xD0: branch(!flagZ()); break;
    case 0xF0: branch(flagZ()); break;
    case 0x2F: branch(true); break;
    case 0x2E: cbne(fetchDp()); break;
    case 0xDE: cbne(fetchDpIndexed(r.x)); break;
    case 0x6E: dbnzDp(); break;
    case 0xFE: dbnzY(); break;

    // Flags.
    case 0x20: dummyRead(); directPage_ = 0x0000; break;
    case 0x40: dummyRead(); directPage_ = 0x0100; break;
    case 0x60: dummyRead(); c_ = 0; break;
    case 0x80: dummyRead(); c_ = 1; break;
    case 0xE0: dummyRead(); setFlag(kFlagV | kFlagH, false); break;
    case 0xED: dummyRead(); idle(); c_ ^= 1; break;
    case 0xA0: dummyRead(); idle(); setFlag(kFlagI, true); break;
    case 0xC0: dummyRead(); idle(); setFlag(kFlagI, false); break;

    // Carry and memory bits.
    case 0x0A: { const unsigned b = readMemBit(); idle(); c_ |= b; break; }
    case 0x2A: { const unsigned b = readMemBit(); idle(); c_ |= b ^ 1; break; }
    case 0x4A: { const unsigned b = readMemBit(); c_ &= b; break; }
    case 0x6A: { const unsigned b = readMemBit(); c_ &= b ^ 1; break; }
    case 0x8A: { const unsigned b = readMemBit(); idle(); c_ ^= b; break; }
    case 0xAA: { const unsigned b = readMemBit(); c_ = b; break; }
    case 0xCA: storeCarryBit(); break;
    case 0xEA: notBit(); break;
    case 0x0E: testAndSet(true); break;
    case 0x4E: testAndSet(false); break;

    // Words.
    case 0x1A: incw(-1); break;
    case 0x3A: incw(+1); break;
    case 0x5A: { const std::uint16_t w = readWord(false); cmpw(ya(), w); break; }
    case 0x7A: { const std::uint16_t w = readWord(true); setYa(addw(ya(), w)); break; }
    case 0x9A: { const std::uint16_t w = readWord(true); setYa(subw(ya(), w)); break; }
    case 0xBA: { const std::uint16_t w = readWord(true); setYa(w); nz16(w); break; }
    case 0xDA: movwStore(); break;

    // Compares and loads of X and Y.
    case 0xC8: aluImm<&S::opCmp>(r.x); break;
    case 0x3E: aluRead<&S::opCmp>(r.x, fetchDp()); break;
    case 0x1E: aluRead<&S::opCmp>(r.x, fetchAbs()); break;
    case 0xAD: aluImm<&S::opCmp>(r.y); break;
    case 0x7E: aluRead<&S::opCmp>(r.y, fetchDp()); break;
    case 0x5E: aluRead<&S::opCmp>(r.y, fetchAbs()); break;
    case 0xCD: aluImm<&S::opLd>(r.x); break;
    case 0xF8: aluRead<&S::opLd>(r.x, fetchDp()); break;
    case 0xF9: aluRead<&S::opLd>(r.x, fetchDpIndexed(r.y)); break;
    case 0xE9: aluRead<&S::opLd>(r.x, fetchAbs()); break;
    case 0x8D: aluImm<&S::opLd>(r.y); break;
    case 0xEB: aluRead<&S::opLd>(r.y, fetchDp()); break;
    case 0xFB: aluRead<&S::opLd>(r.y, fetchDpIndexed(r.x)); break;
    case 0xEC: aluRead<&S::opLd>(r.y, fetchAbs()); break;

    // Loads of A.
    case 0xE4: aluRead<&S::opLd>(r.a, fetchDp()); break;
    case 0xE5: aluRead<&S::opLd>(r.a, fetchAbs()); break;
    case 0xE6: dummyRead(); aluRead<&S::opLd>(r.a, dp(r.x)); break;
    case 0xE7: aluRead<&S::opLd>(r.a, fetchIndirectX()); break;
    case 0xE8: aluImm<&S::opLd>(r.a); break;
    case 0xF4: aluRead<&S::opLd>(r.a, fetchDpIndexed(r.x)); break;
    case 0xF5: aluRead<&S::opLd>(r.a, fetchAbsIndexed(r.x)); break;
    case 0xF6: aluRead<&S::opLd>(r.a, fetchAbsIndexed(r.y)); break;
    case 0xF7: aluRead<&S::opLd>(r.a, fetchIndirectY()); break;
    case 0xBF: dummyRead(); aluRead<&S::opLd>(r.a, dp(r.x)); idle(); ++r.x; break;

    // Stores.
    case 0xC4: store(fetchDp(), r.a); break;
    case 0xC5: store(fetchAbs(), r.a); break;
    case 0xC6: dummyRead(); store(dp(r.x), r.a); break;
    case 0xC7: store(fetchIndirectX(), r.a); break;
    case 0xD4: store(fetchDpIndexed(r.x), r.a); break;
    case 0xD5: store(fetchAbsIndexed(r.x), r.a); break;
    case 0xD6: store(fetchAbsIndexed(r.y), r.a); break;
    case 0xD7: storeIndirectY(r.a); break;
    case 0xD8: store(fetchDp(), r.x); break;
    case 0xD9: store(fetchDpIndexed(r.y), r.x); break;
    case 0xC9: store(fetchAbs(), r.x); break;
    case 0xCB: store(fetchDp(), r.y); break;
    case 0xDB: store(fetchDpIndexed(r.x), r.y); break;
    case 0xCC: store(fetchAbs(), r.y); break;
    case 0xAF: dummyRead(); idle(); bus_.write(dp(r.x), r.a); ++r.x; break;
    case 0xFA: movDpDp(); break;
    case 0x8F: movDpImm(); break;

    // Register to register.
    case 0x7D: transfer(r.a, r.x); break;
    case 0xDD: transfer(r.a, r.y); break;
    case 0x5D: transfer(r.x, r.a); break;
    case 0xFD: transfer(r.y, r.a); break;
    case 0x9D: transfer(r.x, r.sp); break;
    case 0xBD: dummyRead(); r.sp = r.x; break;

    // Stack, calls and jumps.
    case 0x0D: pushReg(psw()); break;
    case 0x2D: pushReg(r.a); break;
    case 0x4D: pushReg(r.x); break;
    case 0x6D: pushReg(r.y); break;
    case 0x8E: { std::uint8_t value; popReg(value); setPsw(value); break; }
    case 0xAE: popReg(r.a); break;
    case 0xCE: popReg(r.x); break;
    case 0xEE: popReg(r.y); break;
    case 0x3F: call(); break;
    case 0x4F: pcall(); break;
    case 0x0F: brk(); break;
    case 0x6F: ret(false); break;
    case 0x7F: ret(true); break;
    case 0x5F: r.pc = fetchAbs(); break;
    case 0x1F: loadPc(fetchAbsIndexed(r.x)); break;

    // Multiply, divide, decimal adjust, nibble swap.
    case 0xCF: dummyRead(); idles(7); mul(); break;
    case 0x9E: dummyRead(); idles(10); div(); break;
    case 0xDF: dummyRead(); idle(); daa(); break;
    case 0xBE: dummyRead(); idle(); das(); break;
    case 0x9F: dummyRead(); idles(3); r.a = nz(static_cast<std::uint8_t>(r.a >> 4 | r.a << 4)); break;

    case 0x00: dummyRead(); break;                // NOP
    case 0xEF: case 0xFF: halt(); break;          // SLEEP, STOP
  }
  // clang-format on
}

}  // namespace kantelo::emu
