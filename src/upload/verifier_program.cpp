/*
 * Patches the verifier listing for a given range, works out the sum it should report, and picks a
 * place for it in a song's RAM. verifierProgram and verifierSum describe one run from two sides,
 * so the host can compare each report with the bytes it expects. verifierRunOf needs the prepared
 * image, as the stub and echo region must already have their places.
 */
#include "upload/verifier_program.h"

#include <algorithm>

#include "resources/resources.h"
#include "spc/boot_stub.h"
#include "spc/free_run.h"
#include "spc/prepare_image.h"
#include "spc/spc_image.h"

namespace kantelo {

namespace {

// The patched operands' offsets in the listing.
constexpr int kBaseLow = 0x04;
constexpr int kBaseHigh = 0x07;
constexpr int kStart = 0x0A;
constexpr int kCount = 0x0C;

}  // namespace

std::array<std::uint8_t, kVerifierLength> verifierProgram(int first, int last, int pages) {
  std::array<std::uint8_t, kVerifierLength> program{};
  const auto listing = resource("VERIFY");
  std::copy_n(listing.begin(), std::min<std::size_t>(listing.size(), program.size()), program.begin());
  // Y runs from start to $FF, so base + $FF is the stretch's last byte; the address wraps at $FFFF.
  const int base = (last - 0xFF) & 0xFFFF;
  program[kBaseLow] = static_cast<std::uint8_t>(base & 0xFF);
  program[kBaseHigh] = static_cast<std::uint8_t>(base >> 8);
  // For $0002-$00EF base wraps to $FFF0 and the start is $12.
  program[kStart] = static_cast<std::uint8_t>(first - base);
  // The negated number of reports in a byte: 255 pages make 256 reports, stored as 0.
  program[kCount] = static_cast<std::uint8_t>(256 - (1 + pages));
  return program;
}

std::int32_t verifierSum(std::span<const std::uint8_t> bytes) {
  unsigned a = 0, carry = 0;
  for (std::uint8_t b : bytes) {
    a ^= b;
    const unsigned out = a >> 7;
    // A rotate left through carry: a lone $80 leaves a at 0 with carry set, so the sum is $100.
    a = ((a << 1) | carry) & 0xFF;
    carry = out;
  }
  return static_cast<std::int32_t>(a | carry << 8);
}

bool dspReadBackProves(int r) {
  const int low = r & 0x0F;
  return low != 0x08 && low != 0x09 && r != 0x7C;
}

std::optional<int> verifierRunOf(const SpcImage& image, const PreparedImage& prepared) {
  auto taken = [&](int a) {
    if (a >= prepared.StubAddress && a < prepared.StubAddress + kStubLength) return true;
    if (a >= prepared.EchoStart && a < prepared.EchoStart + prepared.EchoSize) return true;
    // The cast wraps inside page 1: SP $01 covers $0101, $0100 and $01FF.
    for (int below = 0; below < 3; ++below)
      if (a == 0x100 + static_cast<std::uint8_t>(image.SP - below)) return true;
    return false;
  };
  int length = 0;
  // Scanning down finds the highest run first, and a is then its lowest address.
  for (int a = kRunTop; a >= kRunBottom; --a) {
    if (taken(a)) {
      length = 0;
      continue;
    }
    length =
        (length > 0 && image.RAM[static_cast<std::size_t>(a)] == image.RAM[static_cast<std::size_t>(a + 1)])
            ? length + 1
            : 1;
    if (length == kVerifierLength) return a;
  }
  return std::nullopt;
}

}  // namespace kantelo
