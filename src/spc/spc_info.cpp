/*
 * Runs the reading and preparing stages of a load and gathers their results in one SpcInfo. Both
 * entry points wrap their source in an SpcFile and share one path. Reading comes first because
 * preparation then changes the image and DSP registers in place.
 */
#include "spc/spc_info.h"

#include "spc/spc_file.h"
#include "spc/spc_reader.h"

namespace kantelo {

namespace {

// Keeps the tags as the labels would show them, without the two spaces on each side.
class TagRecorder : public TagCaptions {
 public:
  explicit TagRecorder(SpcInfo& info) : info_(info) {}
  void setTag(TagLabel label, const std::string& given) override {
    std::string tag = given;
    switch (label) {
      case TagLabel::Song:
        info_.song = std::move(tag);
        break;
      case TagLabel::Game:
        info_.game = std::move(tag);
        break;
      case TagLabel::Artist:
        info_.artist = std::move(tag);
        break;
    }
  }

 private:
  SpcInfo& info_;
};

SpcInfo inspect(const SpcFile& file, VolumeSliders volumeSliders) {
  SpcInfo info;
  TagRecorder labels(info);
  // Stays outside the try, so a read error reaches the caller and only a preparation failure lands
  // in info.error.
  ReadSPCFile(file, labels, info.image, info.DSPRegs);
  try {
    info.prepared = PrepareImage(info.image, info.DSPRegs, volumeSliders);
  } catch (const KanteloError& e) {
    info.error = e;
  }
  // Worked out from DSPRegs, not from info.prepared, which is empty after a failure.
  info.EchoStart = EchoStartOf(info.DSPRegs);
  info.EchoSize = EchoSizeOf(info.DSPRegs);
  info.SavedPorts = SavedPortsOf(info.image);
  return info;
}

}  // namespace

SpcInfo InspectSPCFile(const std::filesystem::path& strSPCFile, VolumeSliders volumeSliders) {
  return inspect(SpcFile(strSPCFile), volumeSliders);
}

SpcInfo InspectSPCBytes(std::span<const std::uint8_t> contents, VolumeSliders volumeSliders) {
  return inspect(SpcFile(contents), volumeSliders);
}

}  // namespace kantelo
