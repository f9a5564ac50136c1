#include "support/fake_port.h"

#include <cstdio>

namespace kantelo {

namespace {

std::string hex2(std::int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v) & 0xFFFFFFFFu);
  return buf;
}

}  // namespace

std::string describe(const PortCall& c) {
  switch (c.fn) {
    case PortFn::Read:
      return "R" + std::to_string(c.port) + "=" + hex2(c.value);
    case PortFn::Write:
      return "W" + std::to_string(c.port) + ":" + hex2(c.value);
    case PortFn::Reset:
      return "Reset";
    case PortFn::SetPort0:
      return "SetPort0(" + std::to_string(c.value) + ")";
    case PortFn::Write16: {
      std::string s = "W16[";
      for (std::size_t i = 0; i < c.bytes.size(); ++i) s += (i ? " " : "") + hex2(c.bytes[i]);
      return s + "]=" + std::to_string(c.result);
    }
    case PortFn::WriteWP0I:
      return "WP0I(" + std::to_string(c.port) + "," + hex2(c.value) + ")=" + std::to_string(c.result);
  }
  return "?";
}

std::string describe(const std::vector<PortCall>& calls) {
  std::string s;
  for (const auto& c : calls) s += describe(c) + "\n";
  return s;
}

void FakePort::record(const PortCall& call) {
  calls_.push_back(call);
  if (onCall) onCall(call);
}

std::int32_t FakePort::ReadSPC700(std::int32_t port) {
  std::int32_t v = 0;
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
