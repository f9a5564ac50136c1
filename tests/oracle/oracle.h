#pragma once
// The independent oracle: Game_Music_Emu's SPC player, and the comparison of two renderings.

#include <gme/gme.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace kantelo::testing {

// frames stereo frames of a file's first track at 32 kHz, as the corpus notes say to call it.
inline std::vector<std::int16_t> gmeRender(const std::filesystem::path& file, std::size_t frames) {
  Music_Emu* emu = nullptr;
  if (gme_open_file(file.string().c_str(), &emu, 32000)) return {};
  gme_set_autoload_playback_limit(emu, 0);  // its default fade divides by zero on some files
  gme_ignore_silence(emu, 1);
  std::vector<std::int16_t> out(frames * 2);
  if (gme_start_track(emu, 0) || gme_play(emu, static_cast<int>(out.size()), out.data())) out.clear();
  gme_delete(emu);
  return out;
}

// Game_Music_Emu plays SPC files 1.4 times louder (358/256, saturating at 16 bits) than the chip.
inline constexpr int kGmeGain = 358;
inline std::vector<std::int16_t> withGmeGain(std::vector<std::int16_t> stereo) {
  for (auto& s : stereo) s = static_cast<std::int16_t>(std::clamp((s * kGmeGain) >> 8, -32768, 32767));
  return stereo;
}

struct Alignment {
  double snrDb = -std::numeric_limits<double>::infinity();
  int lag = 0;  // ours[i + lag] lines up with reference[i]
};

// The signal-to-noise ratio of ours against the reference at the lag (within +-maxLag frames) that
// gives the best one; the first and last maxLag frames of the reference are left out.
inline Alignment bestAlignment(const std::vector<std::int16_t>& reference,
                               const std::vector<std::int16_t>& ours, int maxLag) {
  Alignment best;
  const long frames = static_cast<long>(std::min(reference.size(), ours.size()) / 2);
  double signal = 0;
  for (long i = maxLag; i < frames - maxLag; ++i)
    for (int c = 0; c < 2; ++c) signal += std::pow(static_cast<double>(reference[i * 2 + c]), 2);
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double noise = 0;
    for (long i = maxLag; i < frames - maxLag; ++i)
      for (int c = 0; c < 2; ++c)
        noise += std::pow(static_cast<double>(reference[i * 2 + c]) - ours[(i + lag) * 2 + c], 2);
    const double snr = noise == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
    if (snr > best.snrDb) best = {snr, lag};
  }
  return best;
}

// The corpus files Game_Music_Emu finds audible (gme_rms_5s above 0 in MANIFEST.tsv).
inline std::vector<std::string> audibleCorpusFiles(const std::filesystem::path& manifest) {
  std::ifstream in(manifest);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  {
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');) header.push_back(f);
  }
  const auto rmsColumn = std::find(header.begin(), header.end(), "gme_rms_5s") - header.begin();
  std::vector<std::string> files;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');) fields.push_back(f);
    if (static_cast<long>(fields.size()) <= rmsColumn) continue;
    const std::string& rms = fields[static_cast<std::size_t>(rmsColumn)];
    if (!rms.empty() && rms.rfind("ERR", 0) != 0 && std::stod(rms) > 0) files.push_back(fields[0]);
  }
  return files;
}

}  // namespace kantelo::testing
