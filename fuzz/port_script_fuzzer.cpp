// The port script box's text, run as the tool runs it, against an APU stand-in that echoes what is
// written to it and a clock that moves on every read, so every wait ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/clock.h"
#include "port/port_library.h"
#include "tools/port_script.h"

namespace {

class EchoingPort final : public kantelo::ApuPortLibrary {
 public:
  // A script may name ports 0-9; as the libraries do, those past 3 read 0 and take no writes.
  std::int32_t ReadSPC700(std::int32_t port) override {
    return port >= 0 && port <= 3 ? ports_[static_cast<std::size_t>(port)] : 0;
  }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    // A value outside a byte is a fault of the runner: a line's value is two hex digits.
    if (value < 0 || value > 255) __builtin_trap();
    if (port >= 0 && port <= 3) ports_[static_cast<std::size_t>(port)] = value;
  }
  void ResetAPU() override { ports_ = {0xAA, 0xBB, 0, 0}; }
  void SetPort0(std::int32_t) override {}
  std::int32_t Write16bytes(const kantelo::Block16&) override { return 0; }
  std::int32_t WriteSPC700_WP0I(std::int32_t, std::int32_t) override { return 0; }

 private:
  std::array<std::int32_t, 4> ports_{0xAA, 0xBB, 0, 0};
};

class TextBox final : public kantelo::ScriptBox {
 public:
  explicit TextBox(std::string text) : text_(std::move(text)) {}
  std::string text() const override { return text_; }
  void select(int start, int length) override {
    if (start < 0 || length < 0) __builtin_trap();
  }
  bool cancelRequested() override { return ++polls_ % 3 == 0; }

 private:
  std::string text_;
  int polls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Most texts the tool sees end in the marker that starts a run; without it nothing would run.
  if (size > 0 && (data[0] & 1)) text += "START";
  EchoingPort port;
  kantelo::FakeClock clock(0.0, 0.02);
  TextBox box(text);
  kantelo::PortScriptRunner(port, clock).run(box);
  return 0;
}
