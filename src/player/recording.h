#pragma once
// Recording a song from the deterministic virtual APU: after a real upload through the boot ROM
// (the load), or with the file's state put straight into the APU. Used by kantelo-cli render, the
// oracle comparison and the benchmark.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "emu/apu.h"
#include "spc/echo_clear.h"

namespace kantelo {
class Loader;
}

namespace kantelo::player {

class VirtualApuPort;

inline constexpr int kOutputRate = 32000;

struct RenderOptions {
  double seconds = 10.0;
  double fadeSeconds = 0.0;  // the last this many of seconds fade to silence (FadeOut)
  EchoClear echoClear = EchoClear::No;
  bool direct = false;  // the file's state straight into the APU, no upload
};

// Puts an SPC file's state into apu as it was recorded, the echo region cleared as echoClear says
// (Auto: when FLG bit 5, echo writes disabled, is clear). The DSP starts from its registers with
// its inner state cleared, at the first clock of a sample, as the song's next instruction runs.
void putFileState(emu::Apu& apu, std::span<const std::uint8_t> file, EchoClear echoClear);

// A song held in memory (an archive's entry): its bytes, and the name its messages give.
struct SongInMemory {
  std::span<const std::uint8_t> bytes;
  std::string name;
};

// The most frames Recording::next gives at a time unless told otherwise: 16 KiB of samples.
inline constexpr std::size_t kRecordingChunkFrames = 4096;

// The song's output from the first instruction it runs again (after the boot stub's RETI when
// uploaded), as interleaved stereo frames at 32 kHz, made a chunk at a time: the memory it takes
// does not grow with the length.
class Recording {
 public:
  // Loads the song: a failed load throws its KanteloError. Nothing is recorded yet.
  Recording(const std::filesystem::path& file, const RenderOptions& options,
            std::size_t chunkFrames = kRecordingChunkFrames);
  // The same recording of a song in memory: the same frames as of a file with those bytes.
  Recording(const SongInMemory& song, const RenderOptions& options,
            std::size_t chunkFrames = kRecordingChunkFrames);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  std::size_t frames() const { return frames_; }  // the recording's length
  // The next chunkFrames frames (fewer at the end), empty once all are given; valid until the
  // next call.
  std::span<const std::int16_t> next();

 private:
  Recording(const RenderOptions& options, std::size_t chunkFrames);
  // The state put straight into an APU of its own.
  void putDirect(std::span<const std::uint8_t> file, const RenderOptions& options);
  // An upload by the load operation, which upload(loader) starts.
  void upload(const RenderOptions& options, const std::function<void(Loader&)>& upload);
  std::size_t held() const { return held_ + apu_->outputFrames(); }  // frames in buffer_
  // Sends the S-DSP's next frames to buffer_, after the held_ ones.
  void attachOutput();
  // Makes room for the frames the load's own port traffic may still run the song for after it
  // resumed: no more than a few, but none may be dropped.
  void keepRoom();

  std::unique_ptr<emu::Apu> ownApu_;      // the direct path's APU
  std::unique_ptr<VirtualApuPort> port_;  // the upload's, which holds its APU
  emu::Apu* apu_ = nullptr;
  std::size_t frames_ = 0;
  std::size_t chunkFrames_ = 0;
  std::vector<std::int16_t> buffer_;
  std::size_t held_ = 0;       // frames in buffer_ before where the S-DSP's output starts
  std::size_t given_ = 0;      // frames given so far
  std::size_t lastChunk_ = 0;  // the front of buffer_ that the last next() gave
};

// The whole recording in one vector, for callers that compare samples.
std::vector<std::int16_t> renderSong(const std::filesystem::path& file, const RenderOptions& options);

// The recording straight into a WAV file, a chunk at a time; returns its frame count. A failed
// load throws before the WAV file is created; a WAV file that cannot be written throws
// KanteloError 75 and is not left behind (nor is wav when it is the input file itself).
// progress(done, total) follows each chunk, in frames.
using RenderProgress = std::function<void(std::size_t done, std::size_t total)>;
std::size_t renderWav(const std::filesystem::path& file, const RenderOptions& options,
                      const std::filesystem::path& wav, const RenderProgress& progress = {});
std::size_t renderWav(const SongInMemory& song, const RenderOptions& options,
                      const std::filesystem::path& wav, const RenderProgress& progress = {});

}  // namespace kantelo::player
