/*
 * Turns interleaved 16-bit stereo samples into a WAV file through a WholeFile. The header goes out
 * first, with sizes taken from a frame count promised up front, so nothing is patched later.
 * Writes must then add up to exactly that count before finish commits the file under its name.
 */
#include "player/wav_writer.h"

#include <limits>
#include <stdexcept>
#include <string_view>

#include "player/recording.h"

namespace kantelo::player {
namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kBytesPerFrame = 4;
// The RIFF size counts the bytes after its own field: 36 of the header and the samples.
constexpr std::size_t kMaxFrames = (std::numeric_limits<std::uint32_t>::max() - 36) / kBytesPerFrame;

}  // namespace

std::array<std::uint8_t, 44> wavHeader(std::size_t frames, std::uint32_t rate) {
  if (frames > kMaxFrames) throw std::length_error("too many frames for a WAV file");
  const auto dataBytes = static_cast<std::uint32_t>(frames * kBytesPerFrame);
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::size_t at = 0;
  const auto text = [&](std::string_view s) {
    for (char c : s) h[at++] = static_cast<std::uint8_t>(c);
  };
  // Low byte first: 32000 (0x7D00) in 4 bytes becomes 00 7D 00 00.
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at++] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  text("RIFF");
  le(36 + dataBytes, 4);
  text("WAVEfmt ");
  le(16, 4);        // format chunk size
  le(1, 2);         // PCM
  le(2, 2);         // channels
  le(rate, 4);      // frames per second
  le(rate * 4, 4);  // bytes per second
  le(4, 2);         // bytes per frame
  le(16, 2);        // bits per sample
  text("data");
  le(dataBytes, 4);
  return h;
}

WavWriter::WavWriter(const std::filesystem::path& path, std::size_t frames, std::uint32_t rate)
    : frames_(frames) {
  const auto header = wavHeader(frames, rate);  // before the file exists: it may throw
  file_.emplace(path);
  file_->write(header);
}

// Destroying file_ removes the temporary unless finish committed it.
WavWriter::~WavWriter() = default;

void WavWriter::write(std::span<const std::int16_t> stereo) {
  if (!open_) throw std::logic_error("WavWriter::write after the file was closed");
  // written_ never exceeds frames_, so the subtraction cannot wrap.
  if (stereo.size() % 2 != 0 || stereo.size() / 2 > frames_ - written_)
    throw std::logic_error("WavWriter::write beyond the frames of the header");
  bytes_.resize(stereo.size() * 2);
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    // Unsigned, so the shift brings in no sign bits: -2 becomes 0xFFFE, stored as FE FF.
    const auto u = static_cast<std::uint16_t>(stereo[i]);
    bytes_[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
    bytes_[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
  }
  try {
    file_->write(bytes_);
  } catch (...) {
    // WholeFile has already discarded its temporary here, so later calls must be refused.
    open_ = false;
    throw;
  }
  written_ += stereo.size() / 2;
}

void WavWriter::finish() {
  if (!open_) throw std::logic_error("WavWriter::finish after the file was closed");
  // Checked while still open: after this throw the missing frames can still be written.
  if (written_ != frames_) throw std::logic_error("WavWriter::finish before the header's last frame");
  // Cleared before commit, so a failed commit cannot be retried.
  open_ = false;
  file_->commit();
}

}  // namespace kantelo::player
