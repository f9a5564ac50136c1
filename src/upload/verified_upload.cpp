// The verified upload: once the bytes are in, our verifier (resources/verifier.asm) sums them on the
// APU and reads back the DSP registers; what differs from what was sent goes again, and the
// verifier runs again, until a whole run matches. Every wait here is a time on the clock for a value
// that stays on its port until the host answers.
#include <algorithm>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "port/ipl_protocol.h"
#include "port/ipl_transfer.h"
#include "spc/boot_stub.h"
#include "spc/prepare_image.h"
#include "spc/spc_image.h"
#include "upload/load_apu.h"
#include "upload/verifier_program.h"

namespace kantelo {

namespace {

// Runs of the verifier before the load gives up: the first, and three after resending.
constexpr int kProofRuns = 4;
// Where the verifier proves the fast loader: clear of page 0, and the fast upload overwrites it.
constexpr int kLoaderProofAt = 0x0200;

std::string range(int first, int last) {
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on a literal + std::string here.
  std::string text = "$";
  text += hexText(static_cast<unsigned>(first));
  text += "-$";
  text += hexText(static_cast<unsigned>(last));
  return text;
}

[[noreturn]] void fail(const std::string& what) {
  throw KanteloError(kErrLoad, "Error Loading SPC: " + what);
}

// The boot ROM, ready, opens a block at address.
void openBlockAt(ApuPortLibrary& port, Clock& clock, int address) {
  awaitPort(port, clock, 0, ipl::kReadyPort0, "the boot ROM, after the verifier");
  port.WriteSPC700(1, 1);
  port.WriteSPC700(2, address & 0xFF);
  port.WriteSPC700(3, address >> 8);
  port.WriteSPC700(0, ipl::kOpenKick);
  awaitPort(port, clock, 0, ipl::kOpenKick, "the boot ROM's opening of the block at $" + hexText(address));
}

// The boot ROM, ready, jumps to address at once: the opening kick with port 1 = 0. Its echo is not
// awaited (the program started replaces it); the caller awaits that program's own sign.
void jumpFromReady(ApuPortLibrary& port, Clock& clock, int address) {
  awaitPort(port, clock, 0, ipl::kReadyPort0, "the boot ROM, after the verifier");
  port.WriteSPC700(1, 0);
  port.WriteSPC700(2, address & 0xFF);
  port.WriteSPC700(3, address >> 8);
  port.WriteSPC700(0, ipl::kOpenKick);
}

// Inside a block, a further block at address: the kick is the last echo + 2, modulo 256 (a block
// sent from index 0 may end on $FE or $FF), and its echo stays until the first byte's index.
void kickFurther(ApuPortLibrary& port, Clock& clock, int address) {
  port.WriteSPC700(1, 1);
  port.WriteSPC700(2, address & 0xFF);
  port.WriteSPC700(3, address >> 8);
  const std::int32_t kick = (port.ReadSPC700(0) + 2) & 0xFF;
  port.WriteSPC700(0, kick);
  awaitPort(port, clock, 0, kick, "the boot ROM's kick to the block at $" + hexText(address));
}

// Inside a block, a jump to address: the kick is the last echo + 2, and its echo is not awaited.
void jumpAfterBlock(ApuPortLibrary& port, int address) {
  port.WriteSPC700(2, address & 0xFF);
  port.WriteSPC700(3, address >> 8);
  port.WriteSPC700(1, 0);
  port.WriteSPC700(0, (port.ReadSPC700(0) + 2) & 0xFF);
}

// The bytes of a block the boot ROM has opened at address, each echo awaited.
void sendBlock(ApuPortLibrary& port, Clock& clock, int address, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    port.WriteSPC700(1, bytes[i]);
    port.WriteSPC700(0, index);
    awaitPort(port, clock, 0, index,
              "the boot ROM's echo of byte " + std::to_string(i) + " of the block at $" + hexText(address));
  }
}

// What one run of the verifier found wrong.
struct Findings {
  std::vector<int> reports;  // the numbers of the reports whose sums differ
  bool dsp = false;          // a DSP register read back other than sent

  bool empty() const { return reports.empty() && !dsp; }
};

}  // namespace

void Loader::proveApu(const ApuExpectation& want, const PreparedImage& prepared) {
  const auto program = verifierProgram(want.first, want.last, want.pages);
  std::vector<std::int32_t> sums;
  for (int k = 0; k < want.reports(); ++k)
    sums.push_back(verifierSum(
        std::span(want.ram).subspan(static_cast<std::size_t>(want.reportFirst(k)),
                                    static_cast<std::size_t>(want.reportLast(k) - want.reportFirst(k) + 1))));
  // The boot ROM is inside the upload's last block: the verifier follows as a block of its own.
  kickFurther(port_, clock_, want.verifierAt);
  sendBlock(port_, clock_, want.verifierAt, program);
  std::string wrong;
  for (int run = 1; run <= kProofRuns; ++run) {
    jumpAfterBlock(port_, want.verifierAt);
    Findings found;
    const int firstMark = 256 - want.reports();
    for (int k = 0; k < want.reports(); ++k) {
      const std::int32_t mark = firstMark + k;
      awaitPort(port_, clock_, 0, mark,
                "the verifier's report on " + range(want.reportFirst(k), want.reportLast(k)));
      const std::int32_t sum = port_.ReadSPC700(1) | (port_.ReadSPC700(2) & 1) << 8;
      port_.WriteSPC700(0, mark);
      if (sum != sums[static_cast<std::size_t>(k)]) found.reports.push_back(k);
      // The windows stay alive while the verifier sums the next page: it needs nothing from us until
      // its next report.
      view_.yield();
    }
    for (int r = 0; r < 128; ++r) {
      awaitPort(port_, clock_, 0, r, "the verifier's read-back of DSP register $" + hexText(r));
      const std::int32_t value = port_.ReadSPC700(1);
      port_.WriteSPC700(0, r);
      if (dspReadBackProves(r) && value != want.dsp[static_cast<std::size_t>(r)]) found.dsp = true;
    }
    if (found.empty()) {
      // The verifier hands the APU back to the boot ROM.
      awaitPort(port_, clock_, 0, ipl::kReadyPort0, "the boot ROM, after the verifier");
      return;
    }
    wrong.clear();
    for (std::size_t i = 0; i < found.reports.size() && i < 4; ++i)
      wrong += (i ? ", " : "") + range(want.reportFirst(found.reports[i]), want.reportLast(found.reports[i]));
    if (found.reports.size() > 4) wrong += " and " + std::to_string(found.reports.size() - 4) + " more pages";
    if (found.dsp) wrong += std::string(wrong.empty() ? "" : ", ") + "the DSP registers";
    if (run == kProofRuns) break;

    // Sent again: the DSP registers by the DSP loader, which overwrites the stretch's start.
    if (found.dsp) {
      InitSPC700(port_, clock_);
      sendDspRegisters(prepared);
      if (std::find(found.reports.begin(), found.reports.end(), 0) == found.reports.end())
        found.reports.insert(found.reports.begin(), 0);
    }
    for (std::size_t i = 0; i < found.reports.size(); ++i) {
      const int first = want.reportFirst(found.reports[i]);
      const int last = want.reportLast(found.reports[i]);
      if (i == 0)
        openBlockAt(port_, clock_, first);
      else
        kickFurther(port_, clock_, first);
      sendBlock(port_, clock_, first,
                std::span(want.ram).subspan(static_cast<std::size_t>(first),
                                            static_cast<std::size_t>(last - first + 1)));
    }
  }
  fail("the verifier still found " + wrong + " other than sent after " + std::to_string(kProofRuns) +
       " runs");
}

void Loader::startVerified(SpcImage& image, const PreparedImage& prepared) {
  ApuExpectation want;
  // What the upload sent: the image holds it, the echo region cleared where the option said so,
  // and under the boot ROM ExtraRAM when the song's CONTROL has the ROM in.
  std::copy(image.RAM.begin(), image.RAM.end(), want.ram.begin());
  if ((image.RAM[0xF1] & 0x80) != 0)
    std::copy(image.ExtraRAM.begin(), image.ExtraRAM.end(), want.ram.begin() + 0xFFC0);
  want.dsp = state_.DSPRegs;
  const std::optional<int> run = verifierRunOf(image, prepared);
  want.verifierAt = run.value_or(prepared.StubAddress);
  const auto program = verifierProgram(want.first, want.last, want.pages);
  std::copy(program.begin(), program.end(), want.ram.begin() + want.verifierAt);
  proveApu(want, prepared);
  if (run) {
    jumpFromReady(port_, clock_, prepared.StubAddress);
  } else {
    // No room of its own: the verifier ran in the stub's place, whose bytes now go back. Nothing
    // runs after them to prove them; the stub's hand-over is all that tells.
    openBlockAt(port_, clock_, prepared.StubAddress);
    sendBlock(port_, clock_, prepared.StubAddress, std::span(prepared.BootStub).first(kVerifierLength));
    jumpAfterBlock(port_, prepared.StubAddress);
  }
  handOverToSong(image);
}

void Loader::startFastLoaderVerified(const PreparedImage& prepared, std::span<const std::uint8_t> loader) {
  ApuExpectation want;
  std::copy(loader.begin(), loader.end(), want.ram.begin() + 0x0002);
  want.dsp = state_.DSPRegs;
  want.verifierAt = kLoaderProofAt;
  want.first = 0x0002;
  want.last = 0x0002 + static_cast<int>(loader.size()) - 1;
  want.pages = 0;
  const auto program = verifierProgram(want.first, want.last, want.pages);
  std::copy(program.begin(), program.end(), want.ram.begin() + want.verifierAt);
  proveApu(want, prepared);
  // The boot ROM starts the loader with A = 0, as a kick would.
  jumpFromReady(port_, clock_, 0x0002);
}

}  // namespace kantelo
