#pragma once
// Where the boot stub can live: 77 equal bytes of the song's RAM that nothing will miss.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "spc/boot_stub.h"

namespace kantelo {

// Runs lie within $0100-$FFBF: never page 0 nor the RAM under the IPL ROM.
inline constexpr std::int32_t kRunBottom = 0x0100;
inline constexpr std::int32_t kRunTop = 0xFFBF;

// The lowest address of the free run: kStubLength equal bytes within kRunBottom..kRunTop, none in
// the echo region EchoStart <= a < EchoStart + EchoSize (not wrapped; EchoSize > 0). The highest
// fill value wins, then the topmost run; a longer run gives its top kStubLength bytes. No run
// contains one of the reserved addresses either (the song's return frame, which the stub must not
// overwrite even where its bytes equal the fill value). One pass.
std::optional<std::int32_t> FindFreeRun(const std::array<std::uint8_t, 65536>& RAM, std::int32_t EchoStart,
                                        std::int32_t EchoSize, std::span<const std::int32_t> reserved = {});

}  // namespace kantelo
