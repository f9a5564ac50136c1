/*
 * Decodes a whole file in one call: libFLAC hands each decoded frame to a write callback, which
 * appends its samples to the result that is returned at the end of the stream.
 */
#pragma once
// The samples of a FLAC file, through libFLAC's own decoder (for tests built with KANTELO_TEST_FLAC).

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kantelo::testing {

struct Decoded {
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};

inline Decoded decodeFlac(const std::filesystem::path& path) {
  Decoded out;
  FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
  // Without captures the lambda converts to the plain function pointer libFLAC takes, so the
  // result arrives through data, the &out given at init.
  const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                        const FLAC__int32* const buffer[], void* data) {
    auto& o = *static_cast<Decoded*>(data);
    o.rate = frame->header.sample_rate;
    // Interleaves libFLAC's one array per channel: a block of 4 adds 8 values, left before right.
    // The stream must have two channels, and samples must fit 16 bits.
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
      for (unsigned c = 0; c < 2; ++c) o.samples.push_back(static_cast<std::int16_t>(buffer[c][i]));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  };
  // libFLAC refuses to initialise without an error callback, so an empty one is passed.
  const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
  // libFLAC takes the name as UTF-8 on Windows.
  const std::u8string name = path.u8string();
  EXPECT_EQ(FLAC__stream_decoder_init_file(d, reinterpret_cast<const char*>(name.c_str()), write, nullptr,
                                           error, &out),
            FLAC__STREAM_DECODER_INIT_STATUS_OK);
  EXPECT_TRUE(FLAC__stream_decoder_process_until_end_of_stream(d));
  FLAC__stream_decoder_finish(d);
  FLAC__stream_decoder_delete(d);
  return out;
}

}  // namespace kantelo::testing
