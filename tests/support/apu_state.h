#pragma once
// One comparison of two APUs' observable state, for the tests that run the same song two ways
// (a plain run against single steps, a wait loop passed over against one stepped through).

#include <gtest/gtest.h>

#include "emu/apu.h"

namespace kantelo::testing {

inline void expectSameState(const emu::Apu& a, const emu::Apu& b) {
  EXPECT_EQ(a.cycles(), b.cycles());
  EXPECT_EQ(a.regs().pc, b.regs().pc);
  EXPECT_EQ(a.regs().a, b.regs().a);
  EXPECT_EQ(a.regs().x, b.regs().x);
  EXPECT_EQ(a.regs().y, b.regs().y);
  EXPECT_EQ(a.regs().sp, b.regs().sp);
  EXPECT_EQ(a.regs().psw, b.regs().psw);
  EXPECT_EQ(a.halted(), b.halted());
  EXPECT_EQ(a.ram(), b.ram());
  EXPECT_EQ(a.io().output, b.io().output);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(a.timer(t).counter, b.timer(t).counter) << "timer " << t;
    EXPECT_EQ(a.timer(t).stage2, b.timer(t).stage2) << "timer " << t;
  }
  EXPECT_EQ(a.dspRegisters(), b.dspRegisters());
}

}  // namespace kantelo::testing
