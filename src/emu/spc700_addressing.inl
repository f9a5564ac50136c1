// Bus cycles and effective addresses of the SPC700. Part of spc700.inl.

namespace kantelo::emu {

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::fetch() {
  if constexpr (kPlainFetch)
    return bus_.fetchPlain(r.pc++);
  else
    return bus_.read(r.pc++);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::dummyRead() {
  // In plain RAM (past a plain instruction it is at most the boot ROM's first byte, which is no
  // different) the read is a cycle and nothing else.
  if constexpr (kPlainFetch)
    bus_.idle();
  else
    bus_.read(r.pc);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::idle() {
  bus_.idle();
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::idles(int count) {
  for (int i = 0; i < count; ++i) bus_.idle();
}

// The direct page is $00xx, or $01xx while P is set; offsets wrap inside the page.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::dp(std::uint8_t offset) const {
  return static_cast<std::uint16_t>(directPage_ | offset);
}

template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchDp() {
  return dp(fetch());
}

template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchDpIndexed(std::uint8_t index) {
  const std::uint8_t offset = fetch();
  idle();
  return dp(static_cast<std::uint8_t>(offset + index));
}

template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchAbs() {
  const std::uint8_t low = fetch();
  return static_cast<std::uint16_t>(fetch() << 8 | low);
}

template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchAbsIndexed(std::uint8_t index) {
  const std::uint16_t base = fetchAbs();
  idle();
  return static_cast<std::uint16_t>(base + index);
}

// [dp+X]: the pointer sits in the direct page at dp+X.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchIndirectX() {
  const std::uint8_t offset = fetch();
  idle();
  return readPointer(static_cast<std::uint8_t>(offset + r.x));
}

// A 16-bit pointer in the direct page; its high byte wraps inside the page.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::readPointer(std::uint8_t offset) {
  const std::uint8_t low = bus_.read(dp(offset));
  return static_cast<std::uint16_t>(bus_.read(dp(static_cast<std::uint8_t>(offset + 1))) << 8 | low);
}

// The stack lives in page 1 and grows down.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::push(std::uint8_t value) {
  bus_.write(static_cast<std::uint16_t>(0x100 | r.sp), value);
  --r.sp;
}

template <class Bus, class BusRef>
inline std::uint8_t Spc700<Bus, BusRef>::pop() {
  ++r.sp;
  return bus_.read(static_cast<std::uint16_t>(0x100 | r.sp));
}

// [dp]+Y as a load: the wait comes before the pointer.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchIndirectY() {
  const std::uint8_t offset = fetch();
  idle();
  return static_cast<std::uint16_t>(readPointer(offset) + r.y);
}

// m.b operands: a 13-bit address and, in the top three bits, the bit number.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::fetchMemBit(std::uint8_t& bit) {
  const std::uint16_t operand = fetchAbs();
  bit = static_cast<std::uint8_t>(operand >> 13);
  return operand & 0x1FFF;
}

// A word in the direct page, its high byte wrapping inside the page; most word reads wait between
// the two bytes.
template <class Bus, class BusRef>
inline std::uint16_t Spc700<Bus, BusRef>::readWord(bool wait) {
  const std::uint8_t offset = fetch();
  const std::uint8_t low = bus_.read(dp(offset));
  if (wait) idle();
  return static_cast<std::uint16_t>(bus_.read(dp(static_cast<std::uint8_t>(offset + 1))) << 8 | low);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::pushPc() {
  push(static_cast<std::uint8_t>(r.pc >> 8));
  push(static_cast<std::uint8_t>(r.pc));
}

// PC from a little-endian word in memory: vectors and JMP [!abs+X].
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::loadPc(std::uint16_t address) {
  const std::uint8_t low = bus_.read(address);
  r.pc = static_cast<std::uint16_t>(bus_.read(static_cast<std::uint16_t>(address + 1)) << 8 | low);
}

}  // namespace kantelo::emu
