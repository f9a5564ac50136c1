#include "tools/port_monitor.h"

#include <optional>

#include "base/text_format.h"
#include "tools/hex_digit.h"

namespace kantelo {

namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kSwallowed = 0;

// The box holds at most two characters, but a paste bypasses the key filter, so anything that is
// not a byte in hexadecimal is refused here.
std::optional<int> pokeValue(const std::string& text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    auto d = hexDigitValue(c);
    if (!d) return std::nullopt;
    value = value * 16 + *d;
  }
  return value;
}

}  // namespace

void monitorStep(ApuPortLibrary& port, std::int32_t& transferCounter,
                 const std::function<void(int port, const std::string& text)>& show) {
  for (int i = 0; i < 4; ++i) show(i, hexText(static_cast<unsigned>(port.ReadSPC700(i))));
  transferCounter += 4;
}

int pokeKeyFilter(ApuPortLibrary& port, int index, const std::string& text, int k) {
  if (k == kEnter) {
    if (auto value = pokeValue(text)) port.WriteSPC700(index, *value);
    return k;
  }
  if (k >= 'a' && k <= 'f') return k - 32;
  if ((k >= 'A' && k <= 'F') || (k >= '0' && k <= '9') || k == kBackspace) return k;
  return kSwallowed;
}

}  // namespace kantelo
