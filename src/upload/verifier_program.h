#pragma once
// Our verifier (resources/verifier.asm) from the host's side: where it runs, how it is patched,
// what it reports for the bytes it sums, and what the APU must hold when it runs.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kantelo {

struct SpcImage;
struct PreparedImage;

inline constexpr int kVerifierLength = 67;

// What a proof expects the APU to hold, and which of it the verifier looks at: the stretch
// first..last (at most 256 bytes, none in a page after it), then the whole pages from $0100, one
// per report, `pages` of them; and the DSP registers.
struct ApuExpectation {
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x10000, 0);  // with the verifier in it
  std::array<std::uint8_t, 128> dsp{};
  int verifierAt = 0;
  int first = 0x0002;
  int last = 0x00EF;
  int pages = 255;

  int reports() const { return 1 + pages; }
  // The address range of report k: the stretch, then page k.
  int reportFirst(int k) const { return k == 0 ? first : k * 0x100; }
  int reportLast(int k) const { return k == 0 ? last : k * 0x100 + 0xFF; }
};

// The verifier patched to sum first..last and then `pages` whole pages from $0100.
std::array<std::uint8_t, kVerifierLength> verifierProgram(int first, int last, int pages);

// The nine-bit sum the verifier reports for these bytes: port 1's value, plus 256 when port 2 reads 1.
std::int32_t verifierSum(std::span<const std::uint8_t> bytes);

// Whether DSP register r read back proves what was written there: ENVX and OUTX of each voice and
// ENDX are the S-DSP's own (a write to ENDX clears it), so their read-back proves nothing.
bool dspReadBackProves(int r);

// Where the verifier runs after a whole upload: kVerifierLength equal bytes of the song's RAM in
// $0100-$FFBF, outside the boot stub, the echo region and the song's return frame, like the stub's
// free run; nullopt when there is none (the verifier then takes the stub's place).
std::optional<int> verifierRunOf(const SpcImage& image, const PreparedImage& prepared);

}  // namespace kantelo
