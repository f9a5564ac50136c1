#pragma once
// The six functions of the port library by number and by the name the library exports them under:
// what the binding looks up, the counting decorator counts and the fake port records.

#include <array>
#include <cstddef>
#include <string_view>

namespace kantelo {

enum class PortFn { Read, Write, Reset, SetPort0, Write16, WriteWP0I };
inline constexpr std::size_t kPortFnCount = 6;

constexpr std::size_t portFnIndex(PortFn f) {
  return static_cast<std::size_t>(f);
}

// The exported names, by PortFn.
inline constexpr std::array<std::string_view, kPortFnCount> kPortFnNames = {
    "ReadSPC700", "WriteSPC700", "ResetAPU", "SetPort0", "Write16bytes", "WriteSPC700_WP0I"};

// The bytes of arguments each one takes on a 32-bit stack, where every argument, a byte too, fills
// a 4-byte slot: the N of a 32-bit __stdcall export's decorated names, _ReadSPC700@4 and
// ReadSPC700@4. (The binding checks them against the signatures in apu_dll_abi.h.)
inline constexpr std::array<int, kPortFnCount> kPortFnArgBytes = {4, 8, 0, 4, 64, 8};

}  // namespace kantelo
