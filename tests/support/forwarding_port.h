#pragma once
// A port library that passes all six calls to another one, for test doubles that change only a few
// of them: a double overrides what it changes and inherits the rest.

#include <cstdint>

#include "port/port_library.h"

namespace kantelo::testing {

class ForwardingPort : public ApuPortLibrary {
 public:
  explicit ForwardingPort(ApuPortLibrary& inner) : inner_(inner) {}

  std::int32_t ReadSPC700(std::int32_t port) override { return inner_.ReadSPC700(port); }
  void WriteSPC700(std::int32_t port, std::int32_t value) override { inner_.WriteSPC700(port, value); }
  void ResetAPU() override { inner_.ResetAPU(); }
  void SetPort0(std::int32_t index) override { inner_.SetPort0(index); }
  std::int32_t Write16bytes(const Block16& bytes) override { return inner_.Write16bytes(bytes); }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    return inner_.WriteSPC700_WP0I(port, value);
  }
  void bindAll() override { inner_.bindAll(); }

 protected:
  ApuPortLibrary& inner() { return inner_; }

 private:
  ApuPortLibrary& inner_;
};

}  // namespace kantelo::testing
