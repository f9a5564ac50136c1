#include "player/wav_export.h"

#include <algorithm>

#include "player/recording.h"
#include "spc/spc_file.h"

namespace kantelo::player {

namespace {

constexpr std::size_t kChunkFrames = 8192;  // a quarter second: progress moves smoothly
constexpr std::size_t kSpareFrames = 16;    // room for the frames a run's last instruction makes

}  // namespace

ExportTimes exportTimes(const SongLength& length) {
  if (!length.known()) return {kUntaggedExportSeconds, 0.0};
  return {length.lengthSeconds, length.fadeSeconds};
}

std::vector<std::uint8_t> readSongBytes(const std::filesystem::path& path) {
  const SpcFile file(path);
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), spcReadLimit())));
  file.readAt(0, bytes);
  return bytes;
}

WavExport::WavExport(std::span<const std::uint8_t> song, ExportTimes times, const std::filesystem::path& wav,
                     EchoClear echoClear)
    : apu_(std::make_unique<emu::Apu>()),
      fade_(FadeOut::forSeconds(times.lengthSeconds, times.fadeSeconds, kOutputRate)),
      frames_(fade_.endFrame()),
      chunk_(2 * (kChunkFrames + kSpareFrames)),
      writer_(wav, frames_) {
  putFileState(*apu_, song, echoClear);
}

WavExport::~WavExport() = default;

bool WavExport::step() {
  if (done_) return false;
  const std::size_t frames = std::min(kChunkFrames, frames_ - written_);
  std::size_t have = held_;
  if (have < frames) {
    // A run ends with a whole instruction, which may finish a frame or two past those asked for:
    // they are held for the next chunk, so the file has the samples of one unbroken run.
    apu_->setOutput(chunk_.data() + 2 * have, kChunkFrames + kSpareFrames - have);
    while (have + apu_->outputFrames() < frames)
      apu_->run((frames - have - apu_->outputFrames()) * emu::kCyclesPerSample);
    have += apu_->outputFrames();
    apu_->setOutput(nullptr, 0);
  }
  const std::span<std::int16_t> samples(chunk_.data(), 2 * frames);
  fade_.apply(samples);
  writer_.write(samples);
  written_ += frames;
  std::copy(chunk_.begin() + static_cast<std::ptrdiff_t>(2 * frames),
            chunk_.begin() + static_cast<std::ptrdiff_t>(2 * have), chunk_.begin());
  held_ = have - frames;
  if (written_ < frames_) return true;
  done_ = true;
  writer_.finish();
  return false;
}

}  // namespace kantelo::player
