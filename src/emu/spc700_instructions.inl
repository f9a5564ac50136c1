// The instruction patterns the opcode switch is made of: each makes its bus cycles in the chip's
// order. Part of spc700.inl.

namespace kantelo::emu {

template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::BinaryOp Op>
inline void Spc700<Bus, BusRef>::aluImm(std::uint8_t& reg) {
  reg = (this->*Op)(reg, fetch());
}

template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::BinaryOp Op>
inline void Spc700<Bus, BusRef>::aluRead(std::uint8_t& reg, std::uint16_t address) {
  reg = (this->*Op)(reg, bus_.read(address));
}

// Memory as the left operand: read, operate, write back; a compare spends the write cycle idle.
template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::BinaryOp Op, bool WriteBack>
inline void Spc700<Bus, BusRef>::aluMemory(std::uint16_t address, std::uint8_t operand) {
  const std::uint8_t result = (this->*Op)(bus_.read(address), operand);
  if constexpr (WriteBack) {
    bus_.write(address, result);
  } else {
    idle();
  }
}

// dp,dp: the source comes first in the instruction bytes.
template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::BinaryOp Op, bool WriteBack>
inline void Spc700<Bus, BusRef>::aluDpDp() {
  const std::uint8_t source = bus_.read(fetchDp());
  aluMemory<Op, WriteBack>(fetchDp(), source);
}

template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::BinaryOp Op, bool WriteBack>
inline void Spc700<Bus, BusRef>::aluDpImm() {
  const std::uint8_t operand = fetch();
  aluMemory<Op, WriteBack>(fetchDp(), operand);
}

// (X),(Y): the source is (Y).
template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::BinaryOp Op, bool WriteBack>
inline void Spc700<Bus, BusRef>::aluXY() {
  dummyRead();
  const std::uint8_t source = bus_.read(dp(r.y));
  aluMemory<Op, WriteBack>(dp(r.x), source);
}

// The chip reads every byte it is about to store to.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::store(std::uint16_t address, std::uint8_t value) {
  bus_.read(address);
  bus_.write(address, value);
}

// [dp]+Y as a store waits after fetching the pointer; a load waits before (fetchIndirectY).
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::storeIndirectY(std::uint8_t value) {
  const std::uint16_t pointer = readPointer(fetch());
  idle();
  store(static_cast<std::uint16_t>(pointer + r.y), value);
}

// MOV dp,dp is the one store that does not read its target first.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::movDpDp() {
  const std::uint8_t value = bus_.read(fetchDp());
  bus_.write(fetchDp(), value);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::movDpImm() {
  const std::uint8_t value = fetch();
  store(fetchDp(), value);
}

template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::UnaryOp Op>
inline void Spc700<Bus, BusRef>::modify(std::uint16_t address) {
  bus_.write(address, (this->*Op)(bus_.read(address)));
}

template <class Bus, class BusRef>
template <typename Spc700<Bus, BusRef>::UnaryOp Op>
inline void Spc700<Bus, BusRef>::modifyReg(std::uint8_t& reg) {
  dummyRead();
  reg = (this->*Op)(reg);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::transfer(std::uint8_t& to, std::uint8_t from) {
  dummyRead();
  to = nz(from);
}

// A taken branch spends two more cycles.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::branch(bool taken) {
  const auto offset = static_cast<std::int8_t>(fetch());
  if (!taken) return;
  idles(2);
  r.pc = static_cast<std::uint16_t>(r.pc + offset);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::branchOnBit(std::uint8_t bit, bool set) {
  const std::uint8_t value = bus_.read(fetchDp());
  idle();
  branch(((value >> bit) & 1) == set);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::cbne(std::uint16_t address) {
  const std::uint8_t value = bus_.read(address);
  idle();
  branch(value != r.a);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::dbnzDp() {
  const std::uint16_t address = fetchDp();
  const auto value = static_cast<std::uint8_t>(bus_.read(address) - 1);
  bus_.write(address, value);
  branch(value != 0);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::dbnzY() {
  dummyRead();
  idle();
  --r.y;
  branch(r.y != 0);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::setBit(std::uint8_t bit, bool set) {
  const std::uint16_t address = fetchDp();
  const std::uint8_t value = bus_.read(address);
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  bus_.write(address, static_cast<std::uint8_t>(set ? value | mask : value & ~mask));
}

// TSET1/TCLR1: flags as CMP A,value would set them, then the bits of A set or cleared in memory.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::testAndSet(bool set) {
  const std::uint16_t address = fetchAbs();
  const std::uint8_t value = bus_.read(address);
  nz(static_cast<std::uint8_t>(r.a - value));
  bus_.read(address);
  bus_.write(address, static_cast<std::uint8_t>(set ? value | r.a : value & ~r.a));
}

template <class Bus, class BusRef>
inline bool Spc700<Bus, BusRef>::readMemBit() {
  std::uint8_t bit;
  const std::uint16_t address = fetchMemBit(bit);
  return (bus_.read(address) >> bit) & 1;
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::storeCarryBit() {
  std::uint8_t bit;
  const std::uint16_t address = fetchMemBit(bit);
  const std::uint8_t value = bus_.read(address);
  idle();
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  bus_.write(address, static_cast<std::uint8_t>(c_ ? value | mask : value & ~mask));
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::notBit() {
  std::uint8_t bit;
  const std::uint16_t address = fetchMemBit(bit);
  bus_.write(address, static_cast<std::uint8_t>(bus_.read(address) ^ (1u << bit)));
}

// INCW/DECW: the low byte is written back before the high byte is read.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::incw(int delta) {
  const std::uint8_t offset = fetch();
  const std::uint8_t low = bus_.read(dp(offset));
  bus_.write(dp(offset), static_cast<std::uint8_t>(low + delta));
  const auto highOffset = static_cast<std::uint8_t>(offset + 1);
  const auto word = static_cast<std::uint16_t>((bus_.read(dp(highOffset)) << 8 | low) + delta);
  bus_.write(dp(highOffset), static_cast<std::uint8_t>(word >> 8));
  nz16(word);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::movwStore() {
  const std::uint8_t offset = fetch();
  bus_.read(dp(offset));
  bus_.write(dp(offset), r.a);
  bus_.write(dp(static_cast<std::uint8_t>(offset + 1)), r.y);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::pushReg(std::uint8_t value) {
  dummyRead();
  push(value);
  idle();
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::popReg(std::uint8_t& reg) {
  dummyRead();
  idle();
  reg = pop();
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::call() {
  const std::uint16_t target = fetchAbs();
  idle();
  pushPc();
  idles(2);
  r.pc = target;
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::pcall() {
  const std::uint8_t offset = fetch();
  idle();
  pushPc();
  idle();
  r.pc = static_cast<std::uint16_t>(0xFF00 | offset);
}

// TCALL n takes its target from the table growing down from $FFDE.
template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::tcall(std::uint8_t n) {
  dummyRead();
  idle();
  pushPc();
  idle();
  loadPc(static_cast<std::uint16_t>(0xFFDE - 2 * n));
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::brk() {
  dummyRead();
  pushPc();
  push(psw());
  idle();
  loadPc(0xFFDE);
  r.psw = static_cast<std::uint8_t>((r.psw | kFlagB) & ~kFlagI);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::ret(bool restorePsw) {
  dummyRead();
  idle();
  if (restorePsw) setPsw(pop());
  const std::uint8_t low = pop();
  r.pc = static_cast<std::uint16_t>(pop() << 8 | low);
}

template <class Bus, class BusRef>
inline void Spc700<Bus, BusRef>::halt() {
  dummyRead();
  idle();
  halted_ = true;
}

}  // namespace kantelo::emu
