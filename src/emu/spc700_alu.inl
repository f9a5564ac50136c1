// Arithmetic of the SPC700 and the flags it leaves. Part of spc700.inl.

namespace kantelo::emu {

// N, Z, C and P from r.psw into nz_, c_ and directPage_, where the instructions keep them (see
// spc700.h).
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::unpackFlags() {
  nz_ = (r.psw & kFlagN) << 1 | ((r.psw & kFlagZ) ? 0 : 1);
  c_ = r.psw & kFlagC;
  directPage_ = (r.psw & kFlagP) ? 0x0100 : 0x0000;
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::packFlags() {
  r.psw = psw();
}

// The whole PSW, as PUSH PSW and BRK store it.
template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::psw() const {
  const unsigned kept = r.psw & ~(kFlagN | kFlagZ | kFlagC | kFlagP);
  const unsigned p = directPage_ != 0 ? kFlagP : 0;
  return static_cast<std::uint8_t>(kept | (flagN() ? kFlagN : 0) | (flagZ() ? kFlagZ : 0) | c_ | p);
}

// A whole PSW loaded, as POP PSW and RETI do.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::setPsw(std::uint8_t value) {
  r.psw = value;
  unpackFlags();
}

// For the flags kept in r.psw: not N, Z, C and P.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::setFlag(std::uint8_t flag, bool on) {
  r.psw = static_cast<std::uint8_t>(on ? r.psw | flag : r.psw & ~flag);
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::nz(std::uint8_t value) {
  nz_ = value;
  return value;
}

// N from bit 15, Z from the whole word: the high byte, with bit 0 set if the low byte is not 0.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::nz16(std::uint16_t value) {
  nz_ = (value >> 8) | ((value & 0xFF) ? 1 : 0);
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opOr(std::uint8_t a, std::uint8_t b) {
  return nz(a | b);
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opAnd(std::uint8_t a, std::uint8_t b) {
  return nz(a & b);
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opEor(std::uint8_t a, std::uint8_t b) {
  return nz(a ^ b);
}

// Leaves its left operand as it was: the compare only sets flags.
template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opCmp(std::uint8_t a, std::uint8_t b) {
  c_ = a >= b;
  nz(static_cast<std::uint8_t>(a - b));
  return a;
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opAdc(std::uint8_t a, std::uint8_t b) {
  const unsigned sum = a + b + c_;
  setFlag(kFlagV, ~(a ^ b) & (a ^ sum) & 0x80);
  setFlag(kFlagH, (a ^ b ^ sum) & 0x10);
  c_ = sum >> 8;
  return nz(static_cast<std::uint8_t>(sum));
}

// Subtraction is addition of the complement, borrow being the inverted carry.
template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opSbc(std::uint8_t a, std::uint8_t b) {
  return opAdc(a, static_cast<std::uint8_t>(~b));
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opLd(std::uint8_t, std::uint8_t b) {
  return nz(b);
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opAsl(std::uint8_t v) {
  c_ = v >> 7;
  return nz(static_cast<std::uint8_t>(v << 1));
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opLsr(std::uint8_t v) {
  c_ = v & 0x01;
  return nz(static_cast<std::uint8_t>(v >> 1));
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opRol(std::uint8_t v) {
  const unsigned carry = c_;
  c_ = v >> 7;
  return nz(static_cast<std::uint8_t>(v << 1 | carry));
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opRor(std::uint8_t v) {
  const unsigned carry = c_;
  c_ = v & 0x01;
  return nz(static_cast<std::uint8_t>(v >> 1 | carry << 7));
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opInc(std::uint8_t v) {
  return nz(static_cast<std::uint8_t>(v + 1));
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::opDec(std::uint8_t v) {
  return nz(static_cast<std::uint8_t>(v - 1));
}

// The word adds run the byte adder twice, so V and H come from the high byte; Z covers the word.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::addw(std::uint16_t a, std::uint16_t b) {
  c_ = 0;
  const std::uint8_t low = opAdc(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
  const std::uint8_t high = opAdc(static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(b >> 8));
  const auto result = static_cast<std::uint16_t>(high << 8 | low);
  nz16(result);
  return result;
}

template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::subw(std::uint16_t a, std::uint16_t b) {
  c_ = 1;
  const std::uint8_t low = opSbc(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
  const std::uint8_t high = opSbc(static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(b >> 8));
  const auto result = static_cast<std::uint16_t>(high << 8 | low);
  nz16(result);
  return result;
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::cmpw(std::uint16_t a, std::uint16_t b) {
  c_ = a >= b;
  nz16(static_cast<std::uint16_t>(a - b));
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::setYa(std::uint16_t value) {
  r.a = static_cast<std::uint8_t>(value);
  r.y = static_cast<std::uint8_t>(value >> 8);
}

// N and Z follow the high byte only.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::mul() {
  setYa(static_cast<std::uint16_t>(r.y * r.a));
  nz(r.y);
}

// The divider makes a 9-bit quotient. While YA / X fits it, A and Y are quotient and remainder;
// beyond, the chip leaves the values its shift-and-subtract circuit produces, computed here in
// closed form. V tells the quotient did not fit a byte; H is the divider's nibble compare.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::div() {
  const unsigned dividend = ya();
  const unsigned divisor = r.x;
  setFlag(kFlagV, r.y >= r.x);
  setFlag(kFlagH, (r.y & 0x0F) >= (r.x & 0x0F));
  unsigned quotient;
  unsigned remainder;
  if (r.y < 2 * divisor) {
    quotient = dividend / divisor;
    remainder = dividend % divisor;
  } else {
    const unsigned excess = dividend - (divisor << 9);
    quotient = 255 - excess / (256 - divisor);
    remainder = divisor + excess % (256 - divisor);
  }
  r.a = static_cast<std::uint8_t>(quotient);
  r.y = static_cast<std::uint8_t>(remainder);
  nz(r.a);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::daa() {
  if (c_ || r.a > 0x99) {
    r.a = static_cast<std::uint8_t>(r.a + 0x60);
    c_ = 1;
  }
  if ((r.psw & kFlagH) || (r.a & 0x0F) > 9) r.a = static_cast<std::uint8_t>(r.a + 0x06);
  nz(r.a);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::das() {
  if (!c_ || r.a > 0x99) {
    r.a = static_cast<std::uint8_t>(r.a - 0x60);
    c_ = 0;
  }
  if (!(r.psw & kFlagH) || (r.a & 0x0F) > 9) r.a = static_cast<std::uint8_t>(r.a - 0x06);
  nz(r.a);
}

}  // namespace kantelo::emu
