#include "player/recording.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "base/clock.h"
#include "base/error.h"
#include "base/text_format.h"
#include "player/backends/virtual_apu_port.h"
#include "player/fade.h"
#include "player/snapshot_file.h"
#include "player/wav_writer.h"
#include "player/whole_file.h"
#include "spc/prepare_image.h"
#include "spc/spc_file.h"
#include "spc/spc_layout.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace kantelo::player {
namespace {

using emu::Apu;
using emu::ApuState;
using emu::kCyclesPerSample;
using emu::kSpc700ClockHz;

constexpr std::uint8_t kReti = 0x7F;
// How long the song may take to come back after the load has returned.
constexpr std::uint64_t kResumeBoundCycles = kSpc700ClockHz;

// The snapshot part of the file and no more (nothing past it is used here), with the reader's
// errors: 53 for a missing file, 75 for one that is not a regular file or cannot be opened.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  const SpcFile file(path);
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), spc_layout::kSnapshotSize)));
  file.readAt(0, bytes);
  return bytes;
}

std::size_t framesFor(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kOutputRate));
}

// The echo region as the load clears it, under the same rule; a direct start has no stub and no
// return frame to spare.
void clearEchoRegion(ApuState& state, EchoClear echoClear) {
  if (!echoClearApplies(echoClear, state.dsp[dspreg::kFlg])) return;
  const std::int32_t start = EchoStartOf(state.dsp);
  const std::int32_t size = EchoSizeOf(state.dsp);
  for (int address = start; address < 0x10000 && inEchoRegion(start, size, address); ++address)
    songByte(state.ram, state.extraRam, address) = 0;
}

// Room beyond a chunk for frames made past a run's end, which next() carries into the following
// chunk: a run's last instruction may cross a sample's boundary just after the end (the runs end
// on boundaries on both paths as loads go today), and the sample-long runs while the upload waits
// for the song to resume may make one frame more than it needs.
constexpr std::size_t kSpareFrames = 16;

}  // namespace

void putFileState(Apu& apu, std::span<const std::uint8_t> file, EchoClear echoClear) {
  ApuState state = stateFromSnapshot(file);
  clearEchoRegion(state, echoClear);
  loadState(apu, state);
  // A file does not record where the timers' dividers stood. Start the song one cycle before they
  // step (a cycle count of 127 modulo 128), as other players of these files do, so that renderings
  // of the same file line up: the time skipped counts for nothing.
  const std::uint64_t now = apu.cycles();
  apu.restartClocksAt(now + (127 - now % 128 + 128) % 128);
}

Recording::Recording(const RenderOptions& options, std::size_t chunkFrames)
    : frames_(framesFor(options.seconds)),
      chunkFrames_(std::max<std::size_t>(chunkFrames, 1)),
      buffer_((chunkFrames_ + kSpareFrames) * 2) {}

Recording::Recording(const std::filesystem::path& file, const RenderOptions& options, std::size_t chunkFrames)
    : Recording(options, chunkFrames) {
  if (options.direct)
    putDirect(readFile(file), options);
  else
    upload(options, [&](Loader& loader) { loader.LoadAPU(textFromPath(file)); });
}

Recording::Recording(const SongInMemory& song, const RenderOptions& options, std::size_t chunkFrames)
    : Recording(options, chunkFrames) {
  if (options.direct)
    putDirect(song.bytes.first(std::min<std::size_t>(song.bytes.size(), spc_layout::kSnapshotSize)), options);
  else
    upload(options, [&](Loader& loader) {
      loader.LoadAPU(std::vector<std::uint8_t>(song.bytes.begin(), song.bytes.end()), song.name);
    });
}

void Recording::putDirect(std::span<const std::uint8_t> file, const RenderOptions& options) {
  ownApu_ = std::make_unique<Apu>();
  apu_ = ownApu_.get();
  putFileState(*apu_, file, options.echoClear);
  attachOutput();
}

void Recording::upload(const RenderOptions& options, const std::function<void(Loader&)>& upload) {
  port_ = std::make_unique<VirtualApuPort>();
  apu_ = &port_->apu();
  HeadlessHost host;
  MainState state;
  state.EchoClearMode = options.echoClear;
  SteadyClock clock;  // bounds the load's waits only; APU time moves by the port calls
  Loader loader(*port_, host, host, state, clock);
  bool retiNext = false;
  bool resumed = false;
  // The boot stub hands the CPU back to the song with RETI; recording starts with the song's
  // next instruction, wherever in the load's port traffic that happens.
  apu_->setInstructionHook([&](const Apu& a) {
    if (resumed) {
      keepRoom();
      return;
    }
    if (retiNext) {
      resumed = true;
      attachOutput();
      return;
    }
    retiNext = a.peek(a.regs().pc) == kReti;
  });
  upload(loader);
  if (loader.outcome().error) throw *loader.outcome().error;
  const std::uint64_t giveUp = apu_->cycles() + kResumeBoundCycles;
  while (!resumed && apu_->cycles() < giveUp) apu_->run(kCyclesPerSample);
  apu_->setInstructionHook({});
  if (!resumed) throw KanteloError(kErrLoad, "The song did not resume after the load");
}

Recording::~Recording() = default;

void Recording::attachOutput() {
  apu_->setOutput(buffer_.data() + held_ * 2, buffer_.size() / 2 - held_);
}

void Recording::keepRoom() {
  if (held() + kSpareFrames <= buffer_.size() / 2) return;
  held_ = held();
  buffer_.resize(buffer_.size() * 2);
  attachOutput();
}

std::span<const std::int16_t> Recording::next() {
  if (given_ == frames_) return {};
  // Frames made past the last chunk's end open this one.
  const std::size_t carried = held() - lastChunk_;
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(lastChunk_ * 2), carried * 2, buffer_.begin());
  held_ = carried;
  attachOutput();
  const std::size_t want = std::min(chunkFrames_, frames_ - given_);
  while (held() < want) apu_->run((want - held()) * kCyclesPerSample);
  // A full buffer may have dropped a frame.
  if (held() >= buffer_.size() / 2)
    throw std::logic_error("Recording: the S-DSP's output overran its buffer");
  given_ += want;
  lastChunk_ = want;
  return {buffer_.data(), want * 2};
}

namespace {

// The recording's chunks, the fade applied to the end when the options ask for one.
template <class F>
void eachChunk(Recording& recording, const RenderOptions& options, F&& f) {
  std::optional<FadeOut> fade;
  if (options.fadeSeconds > 0) {
    const std::size_t fadeFrames = std::min(framesFor(options.fadeSeconds), recording.frames());
    fade.emplace(recording.frames() - fadeFrames, fadeFrames);
  }
  std::vector<std::int16_t> faded;
  for (auto chunk = recording.next(); !chunk.empty(); chunk = recording.next()) {
    if (!fade) {
      f(chunk);
      continue;
    }
    faded.assign(chunk.begin(), chunk.end());
    fade->apply(faded);
    f(std::span<const std::int16_t>(faded));
  }
}

}  // namespace

std::vector<std::int16_t> renderSong(const std::filesystem::path& file, const RenderOptions& options) {
  Recording recording(file, options);
  std::vector<std::int16_t> out;
  out.reserve(recording.frames() * 2);
  eachChunk(recording, options,
            [&](std::span<const std::int16_t> chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); });
  return out;
}

namespace {

// The recording into a WAV file; a failed load has thrown before the file exists.
std::size_t writeWav(Recording& recording, const RenderOptions& options, const std::filesystem::path& wav,
                     const RenderProgress& progress) {
  WavWriter out(wav, recording.frames());
  std::size_t done = 0;
  eachChunk(recording, options, [&](std::span<const std::int16_t> chunk) {
    out.write(chunk);
    done += chunk.size() / 2;
    if (progress) progress(done, recording.frames());
  });
  out.finish();
  return recording.frames();
}

}  // namespace

std::size_t renderWav(const std::filesystem::path& file, const RenderOptions& options,
                      const std::filesystem::path& wav, const RenderProgress& progress) {
  refuseToOverwrite(file, wav);
  Recording recording(file, options);
  return writeWav(recording, options, wav, progress);
}

std::size_t renderWav(const SongInMemory& song, const RenderOptions& options,
                      const std::filesystem::path& wav, const RenderProgress& progress) {
  Recording recording(song, options);
  return writeWav(recording, options, wav, progress);
}

}  // namespace kantelo::player
