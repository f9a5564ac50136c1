#pragma once
// The scripted fake port for tests: records every call with its arguments in order and answers
// reads by script. It pins exact port traffic where that is the point of a test.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "port/port_functions.h"
#include "port/port_library.h"

namespace kantelo {

struct PortCall {
  PortFn fn;
  std::int32_t port = 0;    // Read, Write, WriteWP0I
  std::int32_t value = 0;   // Read: the value returned; Write, WriteWP0I: the value; SetPort0: the index
  Block16 bytes{};          // Write16
  std::int32_t result = 0;  // Write16, WriteWP0I

  bool operator==(const PortCall&) const = default;
};

// "R0=AA", "W1:05", "Reset", "SetPort0(0)", "W16[00 01 ...]=0", "WP0I(1,05)=0".
std::string describe(const PortCall& call);
std::string describe(const std::vector<PortCall>& calls);

class FakePort final : public ApuPortLibrary {
 public:
  std::int32_t ReadSPC700(std::int32_t port) override;
  void WriteSPC700(std::int32_t port, std::int32_t value) override;
  void ResetAPU() override;
  void SetPort0(std::int32_t index) override;
  std::int32_t Write16bytes(const Block16& bytes) override;
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override;

  // Script for reads, tried in this order: a queued value for the port, then onRead, then the
  // port's level (0 at start).
  void queueReads(std::int32_t port, std::initializer_list<std::int32_t> values);
  void setLevel(std::int32_t port, std::int32_t value) {
    level_.at(static_cast<std::size_t>(port & 3)) = value;
  }
  std::int32_t level(std::int32_t port) const { return level_.at(static_cast<std::size_t>(port & 3)); }
  std::function<std::int32_t(std::int32_t port)> onRead;

  // When set, a write to port 0 (WriteSPC700) becomes port 0's level: a peer that echoes at once.
  bool echoPort0 = false;

  // Results of the two handshake functions, by the 0-based number of the call of that function.
  std::function<std::int32_t(std::size_t call, const Block16& bytes)> write16Result;
  std::function<std::int32_t(std::size_t call, std::int32_t value)> writeWP0IResult;

  // Called after every call has been recorded (to model a peer reacting to traffic).
  std::function<void(const PortCall&)> onCall;

  const std::vector<PortCall>& calls() const { return calls_; }
  std::size_t count(PortFn fn) const;
  void clearCalls() { calls_.clear(); }

 private:
  void record(const PortCall& call);

  std::vector<PortCall> calls_;
  std::array<std::deque<std::int32_t>, 4> queued_;
  std::array<std::int32_t, 4> level_{};
  std::size_t write16Calls_ = 0;
  std::size_t wp0iCalls_ = 0;
};

}  // namespace kantelo
