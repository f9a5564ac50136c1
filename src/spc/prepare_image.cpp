#include "spc/prepare_image.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/dsp_registers.h"
#include "base/error.h"
#include "resources/resources.h"
#include "spc/boot_stub.h"
#include "spc/free_run.h"

namespace kantelo {

namespace {

constexpr std::array<int, 4> kVolumeRegisters = {dspreg::kMvolL, dspreg::kMvolR, dspreg::kEvolL,
                                                 dspreg::kEvolR};

// Stub immediates that restore RAM bytes the IPL ROM cannot: the port values the stub waits for,
// its own transfer pointer $00/$01, the timer targets and the control register.
struct RamPatch {
  std::size_t index;
  std::uint16_t address;
};
constexpr std::array<RamPatch, 10> kRamPatches = {{{kStubPorts[0], 0xF4},
                                                   {kStubPorts[1], 0xF5},
                                                   {kStubPorts[2], 0xF6},
                                                   {kStubPorts[3], 0xF7},
                                                   {kStubRam00, 0x00},
                                                   {kStubRam01, 0x01},
                                                   {kStubTimer2Target, 0xFC},
                                                   {kStubTimer1Target, 0xFB},
                                                   {kStubTimer0Target, 0xFA},
                                                   {kStubControl, 0xF1}}};

// CONTROL's bits 4 and 5 clear input ports 0/1 and 2/3 when written: an action, not a setting the
// song can read back (CONTROL reads 0), and its effect is already in the snapshot's port values,
// which the host writes itself. Written by the stub before it waits for those values, they would
// make ports that read 0 match at once, and the stub would run into the song without waiting for
// the host, which then misses the $53.
constexpr std::uint8_t kControlClearsPorts = 0x30;

// DSP registers that must not act while the RAM is sent: the stub sets them to the file's values
// when the song resumes, and the loaded registers hold a harmless value meanwhile.
struct HeldBack {
  std::size_t index;
  std::uint8_t reg;
  std::uint8_t whileLoading;
};
constexpr std::array<HeldBack, 2> kHeldBack = {
    {{kStubFileFlg, dspreg::kFlg,
      dspreg::kFlgMute | dspreg::kFlgEchoWritesOff},  // output muted, no echo writes
     {kStubFileKon, dspreg::kKon, 0x00}}};            // no key-on

// A fresh copy of a template resource for each load.
template <std::size_t N>
std::array<std::uint8_t, N> freshTemplate(std::string_view name) {
  const auto bytes = resource(name);
  if (bytes.size() != N)
    throw KanteloError(kErrLoad, "Error Loading SPC: the program " + std::string(name) + " holds " +
                                     std::to_string(bytes.size()) + " bytes, not " + std::to_string(N));
  std::array<std::uint8_t, N> copy{};
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return copy;
}

}  // namespace

std::int32_t EchoStartOf(const std::array<std::uint8_t, 128>& DSPRegs) {
  return DSPRegs[dspreg::kEsa] * 256;
}

std::int32_t EchoSizeOf(const std::array<std::uint8_t, 128>& DSPRegs) {
  const std::int32_t size = (DSPRegs[dspreg::kEdl] & 0x0F) * 2048;
  return size == 0 ? 4 : size;
}

std::array<std::uint8_t, 4> SavedPortsOf(const SpcImage& image) {
  return {image.RAM[0xF4], image.RAM[0xF5], image.RAM[0xF6], image.RAM[0xF7]};
}

PreparedImage PrepareImage(SpcImage& image, std::array<std::uint8_t, 128>& DSPRegs,
                           VolumeSliders volumeSliders) {
  PreparedImage out;
  out.BootStub = freshTemplate<kStubTemplateLength>("BOOT");
  out.DspLoader = freshTemplate<kDspLoaderLength>("DSP");

  for (int value : volumeSliders)
    if (value != -1 && (value < 0 || value > 255)) throw KanteloError(kErrOverflow, "Overflow");
  for (std::size_t i = 0; i < kVolumeRegisters.size(); ++i)
    if (volumeSliders[i] != -1) DSPRegs[kVolumeRegisters[i]] = static_cast<std::uint8_t>(volumeSliders[i]);

  auto& stub = out.BootStub;
  for (const RamPatch& p : kRamPatches) stub[p.index] = image.RAM[p.address];
  stub[kStubControl] &= static_cast<std::uint8_t>(~kControlClearsPorts);
  for (const HeldBack& h : kHeldBack) {
    stub[h.index] = DSPRegs[h.reg];
    DSPRegs[h.reg] = h.whileLoading;
  }
  stub[kStubDspAddress] = image.RAM[0xF2];
  // The stack lives in page 1 and wraps within it, so a stack pointer below 3 still takes the
  // three bytes that RETI pops (PSW, PC low, PC high) from the top of the page.
  const std::uint8_t sp = image.SP;
  stub[kStubSP] = static_cast<std::uint8_t>(sp - 3);
  const std::array<std::int32_t, 3> frame = {0x100 + sp, 0x100 + static_cast<std::uint8_t>(sp - 1),
                                             0x100 + static_cast<std::uint8_t>(sp - 2)};
  image.RAM[frame[0]] = image.PCH;
  image.RAM[frame[1]] = image.PCL;
  image.RAM[frame[2]] = image.PSW;
  stub[kStubA] = image.A;
  stub[kStubY] = image.Y;
  stub[kStubX] = image.X;

  out.SavedPorts = SavedPortsOf(image);
  out.EchoStart = EchoStartOf(DSPRegs);
  out.EchoSize = EchoSizeOf(DSPRegs);

  // The stub must not overwrite the frame its RETI pops: a free run never holds it, and a stub at
  // the start of an echo buffer that holds the stack is refused.
  if (const auto run = FindFreeRun(image.RAM, out.EchoStart, out.EchoSize, frame)) {
    out.StubAddress = *run;
  } else if (out.EchoSize >= kStubLength) {
    out.StubAddress = out.EchoStart;
    for (std::int32_t f : frame)
      if (f >= out.StubAddress && f < out.StubAddress + kStubLength)
        throw KanteloError(kErrLoad,
                           "This spc file does not have room for the boot stub away from its stack, so it "
                           "cannot be loaded");
  } else {
    throw KanteloError(kErrLoad, "This spc file does not have sufficient ram to be loaded");
  }
  std::copy_n(stub.begin(), kStubLength, image.RAM.begin() + out.StubAddress);
  return out;
}

}  // namespace kantelo
