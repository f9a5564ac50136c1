// An SPC file's contents through everything a load or an info request does with them before the
// first port call: the tags, the image and the registers, and the preparation of the boot stub.
#include <cstddef>
#include <cstdint>
#include <span>

#include "spc/spc_file.h"
#include "spc/spc_info.h"
#include "spc/tag_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> contents(data, size);
  // The extended chunk's items by every number an item can have, not only the three captions.
  const kantelo::SpcFile file(contents);
  for (int id = 0; id < 256; ++id) (void)kantelo::GetTag(file, static_cast<std::int16_t>(id));

  // The sliders left alone, or all at one value (the last byte picks which).
  kantelo::VolumeSliders sliders = kantelo::kNoVolumeOverrides;
  if (size > 0 && data[size - 1] < 0x80) sliders.fill(data[size - 1]);
  const kantelo::SpcInfo info = kantelo::InspectSPCBytes(contents, sliders);
  // What a prepared image promises: the whole stub inside RAM.
  if (info.prepared && (info.prepared->StubAddress < 0 || info.prepared->StubAddress > 0x10000 - 77))
    __builtin_trap();
  return 0;
}
