#pragma once
// A port library in front of another that counts the calls of each function and lets its owner
// watch them go by: how the command line and the benchmark report a load's port traffic.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "port/port_functions.h"
#include "port/port_library.h"

namespace kantelo {

class CountingPort final : public ApuPortLibrary {
 public:
  explicit CountingPort(ApuPortLibrary& inner) : inner_(inner) {}

  std::int32_t ReadSPC700(std::int32_t port) override;
  void WriteSPC700(std::int32_t port, std::int32_t value) override;
  void ResetAPU() override;
  void SetPort0(std::int32_t index) override;
  std::int32_t Write16bytes(const Block16& bytes) override;
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override;
  void bindAll() override { inner_.bindAll(); }

  std::uint64_t count(PortFn f) const { return counts_[portFnIndex(f)]; }
  std::uint64_t total() const;

  // Called after each call with its port and value: a read's result, a write's value, the index
  // of SetPort0, the result of Write16bytes; 0 where there is none.
  std::function<void(PortFn f, std::int32_t port, std::int32_t value)> onCall;

 private:
  void note(PortFn f, std::int32_t port, std::int32_t value);

  ApuPortLibrary& inner_;
  std::array<std::uint64_t, kPortFnCount> counts_{};
};

}  // namespace kantelo
