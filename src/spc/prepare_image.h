#pragma once
// Turns a read SpcImage into what the upload sends: the patched boot stub and its place in RAM,
// the song's return frame on its stack, and the DSP registers made safe to load.

#include <array>
#include <cstddef>
#include <cstdint>

#include "spc/boot_stub.h"
#include "spc/spc_image.h"

namespace kantelo {

struct PreparedImage {
  // The patched stub; its first kStubLength bytes are the program, also in RAM at StubAddress.
  std::array<std::uint8_t, kStubTemplateLength> BootStub{};
  // Loads the 128 DSP registers; used unchanged.
  std::array<std::uint8_t, kDspLoaderLength> DspLoader{};
  std::int32_t StubAddress = 0;              // where the stub lies and the upload starts execution
  std::int32_t EchoStart = 0;                // first byte of the echo buffer
  std::int32_t EchoSize = 0;                 // bytes of the echo buffer (4 when EDL is 0)
  std::array<std::uint8_t, 4> SavedPorts{};  // the snapshot's port bytes RAM[$F4..$F7]
};

// The main window's four volume sliders (master L $0C, R $1C, echo L $2C, R $3C); -1 = no override.
using VolumeSliders = std::array<int, 4>;
inline constexpr VolumeSliders kNoVolumeOverrides = {-1, -1, -1, -1};

// DSPRegs[$6D] x 256.
std::int32_t EchoStartOf(const std::array<std::uint8_t, 128>& DSPRegs);
// (DSPRegs[$7D] AND $0F) x 2048, or 4 when that is 0: the S-DSP uses only the low four bits of EDL.
std::int32_t EchoSizeOf(const std::array<std::uint8_t, 128>& DSPRegs);
// RAM[$F4..$F7], the port bytes the stub waits for.
std::array<std::uint8_t, 4> SavedPortsOf(const SpcImage& image);

// Prepares image and DSPRegs in place for an upload (volume overrides, FLG := $60, KON := 0, the
// return frame, the stub copied to RAM) and returns the figures the upload needs. Fails with
// KanteloError kErrLoad "This spc file does not have sufficient ram to be loaded" when there is
// neither a free run nor an echo buffer of 77 bytes; DSPRegs is already prepared then. A slider
// value other than -1 that is no byte fails with kErrOverflow before anything is changed.
PreparedImage PrepareImage(SpcImage& image, std::array<std::uint8_t, 128>& DSPRegs,
                           VolumeSliders volumeSliders);

}  // namespace kantelo
