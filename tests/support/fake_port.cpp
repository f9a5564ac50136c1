/*
 * Answers port calls from a script and keeps them in a list that tests can compare or print as
 * text. Each call first settles its result, then goes through record, which stores it and runs
 * onCall. The hook can therefore prepare later answers but not change the current one. Clearing
 * the list leaves queues, levels and handshake counters as they are.
 */
#include "support/fake_port.h"

#include <cstdarg>
#include <cstdio>

namespace kantelo {

namespace {

// printf into a string. Formatting by one call, not by adding strings to literals: GCC 12 warns
// falsely (-Wrestrict) about "literal" + std::string at -O3.
[[gnu::format(printf, 1, 2)]] std::string text(const char* format, ...) {
  // vsnprintf cuts longer output to 95 characters and a zero byte.
  char buf[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// %X needs an unsigned argument; -1 prints as FFFFFFFF.
unsigned hex(std::int32_t v) {
  return static_cast<unsigned>(v);
}

}  // namespace

std::string describe(const PortCall& c) {
  switch (c.fn) {
    case PortFn::Read:
      return text("R%d=%02X", c.port, hex(c.value));
    case PortFn::Write:
      return text("W%d:%02X", c.port, hex(c.value));
    case PortFn::Reset:
      return "Reset";
    case PortFn::SetPort0:
      return text("SetPort0(%d)", c.value);
    case PortFn::Write16: {
      std::string s = "W16[";
      for (std::size_t i = 0; i < c.bytes.size(); ++i) s += text(i ? " %02X" : "%02X", c.bytes[i]);
      s += text("]=%d", c.result);
      return s;
    }
    case PortFn::WriteWP0I:
      return text("WP0I(%d,%02X)=%d", c.port, hex(c.value), c.result);
  }
  // Reached only by a value outside the cases above.
  return "?";
}

std::string describe(const std::vector<PortCall>& calls) {
  std::string s;
  for (const auto& c : calls) s += describe(c) + "\n";
  return s;
}

void FakePort::record(const PortCall& call) {
  calls_.push_back(call);
  // Runs after the push, so calls the hook makes itself are listed after this one.
  if (onCall) onCall(call);
}

std::int32_t FakePort::ReadSPC700(std::int32_t port) {
  std::int32_t v = 0;
  // The mask keeps at() in range; the check below stops port 5 from using up port 1's queue.
  auto& q = queued_.at(static_cast<std::size_t>(port & 3));
  if (port >= 0 && port <= 3 && !q.empty()) {
    v = q.front();
    q.pop_front();
  } else if (onRead) {
    v = onRead(port);
  } else if (port >= 0 && port <= 3) {
    v = level(port);
  }
  record({PortFn::Read, port, v, {}, 0});
  return v;
}

void FakePort::WriteSPC700(std::int32_t port, std::int32_t value) {
  // Set before recording, so onCall already sees the new level.
  if (echoPort0 && port == 0) setLevel(0, value);
  record({PortFn::Write, port, value, {}, 0});
}

void FakePort::ResetAPU() {
  record({PortFn::Reset, 0, 0, {}, 0});
}

void FakePort::SetPort0(std::int32_t index) {
  record({PortFn::SetPort0, 0, index, {}, 0});
}

std::int32_t FakePort::Write16bytes(const Block16& bytes) {
  std::int32_t r = write16Result ? write16Result(write16Calls_, bytes) : 0;
  // Counted before recording, so a call made from onCall gets the next number.
  ++write16Calls_;
  record({PortFn::Write16, 0, 0, bytes, r});
  return r;
}

std::int32_t FakePort::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  std::int32_t r = writeWP0IResult ? writeWP0IResult(wp0iCalls_, value) : 0;
  ++wp0iCalls_;
  record({PortFn::WriteWP0I, port, value, {}, r});
  return r;
}

void FakePort::queueReads(std::int32_t port, std::initializer_list<std::int32_t> values) {
  auto& q = queued_.at(static_cast<std::size_t>(port & 3));
  q.insert(q.end(), values.begin(), values.end());
}

std::size_t FakePort::count(PortFn fn) const {
  std::size_t n = 0;
  for (const auto& c : calls_) n += c.fn == fn;
  return n;
}

}  // namespace kantelo
