/*
 * Each port function forwards to the inner library first and notes the call only once that
 * returns, so a call that throws is neither counted nor shown to onCall.
 */
#include "port/counting_port.h"

#include <numeric>

namespace kantelo {

void CountingPort::note(PortFn f, std::int32_t port, std::int32_t value) {
  // Counted before onCall runs, so a callback that asks for count() or total() finds this call
  // already included.
  ++counts_[portFnIndex(f)];
  if (onCall) onCall(f, port, value);
}

std::uint64_t CountingPort::total() const {
  // The 64-bit seed sets the type of the sum; a plain 0 would add in int.
  return std::accumulate(counts_.begin(), counts_.end(), std::uint64_t{0});
}

std::int32_t CountingPort::ReadSPC700(std::int32_t port) {
  const std::int32_t v = inner_.ReadSPC700(port);
  note(PortFn::Read, port, v);
  return v;
}

void CountingPort::WriteSPC700(std::int32_t port, std::int32_t value) {
  inner_.WriteSPC700(port, value);
  note(PortFn::Write, port, value);
}

void CountingPort::ResetAPU() {
  inner_.ResetAPU();
  note(PortFn::Reset, 0, 0);
}

void CountingPort::SetPort0(std::int32_t index) {
  inner_.SetPort0(index);
  note(PortFn::SetPort0, 0, index);
}

std::int32_t CountingPort::Write16bytes(const Block16& bytes) {
  const std::int32_t r = inner_.Write16bytes(bytes);
  note(PortFn::Write16, 0, r);
  return r;
}

std::int32_t CountingPort::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  const std::int32_t r = inner_.WriteSPC700_WP0I(port, value);
  note(PortFn::WriteWP0I, port, value);
  return r;
}

}  // namespace kantelo
