/*
 * Renders a song into a WAV or FLAC file, changing the sample rate on the way when asked.
 * renderAudio first rejects formats and rates it cannot deliver, then takes chunks from a
 * Recording, fades them, runs them through the optional Resampler and hands them to a Sink. The
 * output length is fixed before the first sample, because a sink is told it on construction, so
 * the stream is cut or padded to fit. Fade and progress count frames at the recording's rate,
 * while the sink counts frames at the output rate.
 */
#include "player/audio_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "player/fade.h"
#include "player/shared_library.h"
#include "player/wav_writer.h"
#include "spc/spc_file.h"
#include "spc/tag_reader.h"

#ifdef KANTELO_HAVE_FLAC
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#endif
#ifdef KANTELO_HAVE_SOXR
#include <soxr.h>
#endif

namespace kantelo::player {
namespace {

namespace fs = std::filesystem;

#ifdef KANTELO_AUDIO_LIBRARIES_ON_DEMAND
// Opened at the first FLAC file or resampled render, so that no other command loads them.
#ifdef KANTELO_HAVE_FLAC
SharedLibrary flacLibrary{"libFLAC.so.12", "libFLAC.so.8"};
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__metadata_object_delete);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__metadata_object_new);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__metadata_object_vorbiscomment_append_comment);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_delete);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_finish);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_init_file);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_new);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_process_interleaved);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_set_bits_per_sample);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_set_channels);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_set_compression_level);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_set_metadata);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_set_sample_rate);
KANTELO_LAZY_FUNCTION(flacLibrary, FLAC__stream_encoder_set_total_samples_estimate);
#endif
#ifdef KANTELO_HAVE_SOXR
SharedLibrary soxrLibrary{"libsoxr.so.0"};
KANTELO_LAZY_FUNCTION(soxrLibrary, soxr_create);
KANTELO_LAZY_FUNCTION(soxrLibrary, soxr_delete);
KANTELO_LAZY_FUNCTION(soxrLibrary, soxr_io_spec);
KANTELO_LAZY_FUNCTION(soxrLibrary, soxr_process);
KANTELO_LAZY_FUNCTION(soxrLibrary, soxr_quality_spec);
#endif

// A library that is not installed fails the export by name, before any file is made.
void require(SharedLibrary& library, const char* what) {
  if (!library.open()) throw KanteloError(kErrInvalidArgument, std::string(what) + ": " + library.error());
}
#endif

[[noreturn]] void notInBuild(const std::string& what) {
  throw KanteloError(kErrInvalidArgument, what + " is not in this build");
}

// Where the samples go: a WAV file (written whole or not at all by its writer) or a FLAC file
// (encoded under a partial name and renamed at the end).
class Sink {
 public:
  // renderAudio holds its sink through a Sink pointer, so FlacSink's cleanup after a throw depends
  // on this being virtual.
  virtual ~Sink() = default;
  // Takes interleaved stereo, two values to a frame.
  virtual void write(std::span<const std::int16_t> stereo) = 0;
  // Comes once, after the last write. A FlacSink destroyed without a successful finish deletes its
  // file.
  virtual void finish() = 0;
};

class WavSink : public Sink {
 public:
  WavSink(const fs::path& path, std::size_t frames, std::uint32_t rate) : writer_(path, frames, rate) {}
  void write(std::span<const std::int16_t> stereo) override { writer_.write(stereo); }
  void finish() override { writer_.finish(); }

 private:
  WavWriter writer_;
};

#ifdef KANTELO_HAVE_FLAC
// The results fill SongTags in its declared order: title, game, artist.
SongTags tagsOf(const fs::path& file) {
  const SpcFile f(file);
  return {GetTag(f, 1), GetTag(f, 2), GetTag(f, 3)};
}

class FlacSink : public Sink {
 public:
  FlacSink(const fs::path& path, std::size_t frames, std::uint32_t rate, const SongTags& tags) : path_(path) {
    encoder_ = FLAC__stream_encoder_new();
    comments_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!encoder_ || !comments_) fail();
    for (const auto& [name, value] :
         {std::pair{"TITLE", &tags.title}, {"ALBUM", &tags.game}, {"ARTIST", &tags.artist}}) {
      // An empty tag gets no comment at all rather than a blank one.
      if (value->empty()) continue;
      FLAC__StreamMetadata_VorbisComment_Entry entry;
      // The entry's memory is allocated by the first call. Passing false (no copy) to the second
      // hands that memory to comments_, so it must not be freed here.
      if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value->c_str()) ||
          !FLAC__metadata_object_vorbiscomment_append_comment(comments_, entry, false))
        fail();
    }
    // libFLAC accepts these settings only before the encoder is initialised, so they have to stay
    // above init_file.
    FLAC__stream_encoder_set_channels(encoder_, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder_, 16);
    FLAC__stream_encoder_set_sample_rate(encoder_, rate);
    FLAC__stream_encoder_set_compression_level(encoder_, 5);
    FLAC__stream_encoder_set_total_samples_estimate(encoder_, frames);
    // The encoder keeps using the comment block until it is finished, which is why the destructor
    // deletes comments_ after the encoder.
    FLAC__stream_encoder_set_metadata(encoder_, &comments_, 1);
    // libFLAC opens the file itself and, on Windows, takes its name as UTF-8.
    if (FLAC__stream_encoder_init_file(encoder_, textFromPath(path).c_str(), nullptr, nullptr) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK)
      fail();
    started_ = true;
  }
  ~FlacSink() override {
    if (encoder_) {
      // Finishing closes the file, which has to happen before the removal below can work on
      // Windows.
      if (started_) FLAC__stream_encoder_finish(encoder_);
      FLAC__stream_encoder_delete(encoder_);
    }
    if (comments_) FLAC__metadata_object_delete(comments_);
    if (!done_) {
      // The error_code form keeps a failed removal from throwing out of the destructor.
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  void write(std::span<const std::int16_t> stereo) override {
    // libFLAC takes each sample as a 32-bit integer even at 16 bits per sample. The vector is a
    // member so that its storage is reused from chunk to chunk.
    wide_.assign(stereo.begin(), stereo.end());
    if (!FLAC__stream_encoder_process_interleaved(encoder_, wide_.data(),
                                                  static_cast<unsigned>(stereo.size() / 2)))
      fail();
  }
  void finish() override {
    // Cleared first, so that the destructor does not finish the encoder a second time if this call
    // fails. done_ stays false in that case and the file is removed.
    started_ = false;
    if (!FLAC__stream_encoder_finish(encoder_)) fail();
    done_ = true;
  }

 private:
  [[noreturn]] void fail() { throw KanteloError(kErrPathFileAccess, "Path/File access error"); }
  fs::path path_;
  FLAC__StreamEncoder* encoder_ = nullptr;
  FLAC__StreamMetadata* comments_ = nullptr;
  std::vector<FLAC__int32> wide_;
  bool started_ = false, done_ = false;
};
#endif

#ifdef KANTELO_HAVE_SOXR
// 32 kHz stereo to rate, streamed.
class Resampler {
 public:
  explicit Resampler(std::uint32_t rate) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    // No dither: its noise is random, and the same song is to render to the same samples.
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    // A failed creation is reported through error, not by an exception.
    soxr_ = soxr_create(kOutputRate, rate, 2, &error, &io, &quality, nullptr);
    if (error) throw KanteloError(kErrInvalidArgument, std::string("resampler: ") + error);
    ratio_ = static_cast<double>(rate) / kOutputRate;
  }
  ~Resampler() { soxr_delete(soxr_); }
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  // The output for these input frames (an empty input flushes what the filter holds).
  std::span<const std::int16_t> process(std::span<const std::int16_t> stereo) {
    const std::size_t frames = stereo.size() / 2;
    // Room for the scaled input plus 1024 frames for what the filter releases late. 512 frames at
    // 48000 Hz give 512 * 1.5 + 1024 = 1792 frames, or 3584 values. A flush has no input, so the
    // 1024 is all it gets.
    out_.resize((static_cast<std::size_t>(static_cast<double>(frames) * ratio_) + 1024) * 2);
    std::size_t used = 0, made = 0;
    // A null input tells soxr that the stream has ended, so no more samples may follow it.
    const soxr_error_t error = soxr_process(soxr_, frames ? stereo.data() : nullptr, frames, &used,
                                            out_.data(), out_.size() / 2, &made);
    if (error) throw KanteloError(kErrInvalidArgument, std::string("resampler: ") + error);
    // The span points into out_ and holds only until the next call.
    return {out_.data(), made * 2};
  }

 private:
  soxr_t soxr_ = nullptr;
  double ratio_ = 1.0;
  std::vector<std::int16_t> out_;
};
#endif

}  // namespace

AudioFormat formatForPath(const fs::path& path) {
  std::string ext = path.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can have.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".flac" ? AudioFormat::Flac : AudioFormat::Wav;
}

bool flacInBuild() {
#ifdef KANTELO_HAVE_FLAC
  return true;
#else
  return false;
#endif
}

bool resamplingInBuild() {
#ifdef KANTELO_HAVE_SOXR
  return true;
#else
  return false;
#endif
}

bool supportedRate(std::uint32_t rate) {
  return rate == kOutputRate || rate == 44100 || rate == 48000;
}

std::size_t renderAudio(const fs::path& file, const RenderOptions& options, const fs::path& path,
                        std::uint32_t rate, const RenderProgress& progress) {
  const AudioFormat format = formatForPath(path);
  if (format == AudioFormat::Flac && !flacInBuild()) notInBuild("FLAC output");
  if (!supportedRate(rate)) throw KanteloError(kErrInvalidArgument, "Rates are 32000, 44100 or 48000");
  if (rate != kOutputRate && !resamplingInBuild())
    notInBuild("Resampling to " + std::to_string(rate) + " Hz");
#ifdef KANTELO_AUDIO_LIBRARIES_ON_DEMAND
#ifdef KANTELO_HAVE_FLAC
  if (format == AudioFormat::Flac) require(flacLibrary, "FLAC output");
#endif
#ifdef KANTELO_HAVE_SOXR
  if (rate != kOutputRate) require(soxrLibrary, "Resampling");
#endif
#endif

  Recording recording(file, options);  // a failed load throws before any file exists
  // Rounded to the nearest frame: 1001 frames at 44100 Hz come to 1379.5 and a little more, so
  // 1380.
  const std::size_t frames =
      static_cast<std::size_t>(std::llround(static_cast<double>(recording.frames()) * rate / kOutputRate));
  fs::path partial = path;
  // Appended to the whole name, so song.flac becomes song.flac.partial in the same directory and
  // the final rename stays within it.
  partial += ".partial";
  std::unique_ptr<Sink> sink;
#ifdef KANTELO_HAVE_FLAC
  if (format == AudioFormat::Flac) sink = std::make_unique<FlacSink>(partial, frames, rate, tagsOf(file));
#endif
  // The WAV sink gets the final path, since its writer does its own all-or-nothing handling.
  if (!sink) sink = std::make_unique<WavSink>(path, frames, rate);
#ifdef KANTELO_HAVE_SOXR
  std::optional<Resampler> resampler;
  if (rate != kOutputRate) resampler.emplace(rate);
#endif
  std::optional<FadeOut> fade;
  if (options.fadeSeconds > 0) {
    // A fade longer than the song is cut to the song's length, which also keeps the subtraction
    // below from wrapping. Ten seconds is 320000 frames; in a song of 200000 the fade starts at 0
    // and lasts 200000.
    const auto fadeFrames = std::min(
        recording.frames(), static_cast<std::size_t>(std::llround(options.fadeSeconds * kOutputRate)));
    fade.emplace(recording.frames() - fadeFrames, fadeFrames);
  }
  std::size_t written = 0, done = 0;
  // Sends samples on, no more than the frame count says.
  const auto put = [&](std::span<const std::int16_t> stereo) {
    // written never passes frames, so this difference cannot wrap.
    const std::size_t n = std::min(stereo.size() / 2, frames - written);
    if (n) sink->write(stereo.first(n * 2));
    written += n;
  };
  std::vector<std::int16_t> chunk;
  for (auto next = recording.next(); !next.empty(); next = recording.next()) {
    // The fade changes samples in place, so it works on a copy.
    chunk.assign(next.begin(), next.end());
    if (fade) fade->apply(chunk);
    done += chunk.size() / 2;
#ifdef KANTELO_HAVE_SOXR
    if (resampler) {
      put(resampler->process(chunk));
      // The flush comes once, after the last chunk. The previous result must already be written,
      // because this call overwrites the same buffer.
      if (done == recording.frames()) put(resampler->process({}));
    } else
#endif
      put(chunk);
    if (progress) progress(done, recording.frames());
  }
  // The resampler's filter leaves the count a frame or so off: silence makes it up.
  const std::vector<std::int16_t> silence(2 * (frames - written), 0);
  put(silence);
  sink->finish();
  // Releases the encoder before the rename. finish has succeeded by now, so the destructor leaves
  // the partial file alone.
  sink.reset();
  if (format == AudioFormat::Flac) {
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) {
      // The message is copied out first because the removal reuses ec.
      const std::string reason = ec.message();
      fs::remove(partial, ec);
      throw KanteloError(kErrPathFileAccess, "Path/File access error: " + textFromPath(path) + ": " + reason);
    }
  }
  return frames;
}

}  // namespace kantelo::player
