#include "control/voice_presenter.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "player/snapshot_file.h"
#include "player/wav_export.h"
#include "player/whole_file.h"
#include "spc/song_length.h"

namespace kantelo {

namespace {

std::vector<std::uint8_t> songBytes(const MainCommands::Song& song) {
  return song.bytes ? *song.bytes : player::readSongBytes(pathFromText(song.path));
}

std::string fileName(const std::string& path) {
  return textFromPath(pathFromText(path).filename());
}

}  // namespace

namespace voices {

std::string voiceName(int voice, bool muted) {
  return muted ? std::to_string(voice + 1) + " muted" : "Voice " + std::to_string(voice + 1);
}

std::string volumeText(int left, int right) {
  return std::to_string(left) + " / " + std::to_string(right);
}

std::optional<int> voiceAt(int y) {
  y -= kHeaderHeight;
  if (y < 0 || y >= 8 * kRowHeight) return std::nullopt;
  return y / kRowHeight;
}

}  // namespace voices

VoicePresenter::VoicePresenter(ApuInspector* inspector, VoiceWindowView& view, SongSource song,
                               std::function<std::int32_t()> echoClear)
    : inspector_(inspector), view_(view), song_(std::move(song)), echoClear_(std::move(echoClear)) {
  refresh();
}

void VoicePresenter::refresh() {
  std::optional<VoiceReadings> readings;
  if (inspector_) {
    if (const auto registers = inspector_->dspRegisters()) readings = readVoices(*registers);
  }
  view_.showReadings(readings, muted_);
  // The status line keeps an export's message until the view can show voices again.
  if (!readings && status_.empty()) setStatus(std::string(voices::kNeedsVirtualApu));
  if (readings && status_ == voices::kNeedsVirtualApu) setStatus({});
}

void VoicePresenter::voiceClicked(int voice, bool solo) {
  const std::uint8_t muted = clickVoice(muted_, voice, solo);
  if (!inspector_ || !inspector_->setVoiceMute(muted)) {
    setStatus(std::string(voices::kNeedsVirtualApu));
    return;
  }
  muted_ = muted;
  refresh();
}

void VoicePresenter::setStatus(std::string text) {
  status_ = std::move(text);
  view_.setStatus(status_);
}

void VoicePresenter::saveWavClicked() {
  // Nothing to ask a file name for before a song has been loaded.
  if (!(song_ ? song_() : std::nullopt)) {
    setStatus(std::string(voices::kNoSong));
    return;
  }
  const auto chosen = view_.chooseSaveFile(voices::kWav);
  if (!chosen || chosen->empty()) return;
  // A name typed without an extension gets the one the filter shows.
  std::filesystem::path path = pathFromText(*chosen);
  if (!path.has_extension()) path += std::string(".") + std::string(voices::kWav.extension);
  saveWav(textFromPath(path));
}

void VoicePresenter::saveStateClicked() {
  const auto chosen = view_.chooseSaveFile(voices::kState);
  if (chosen && !chosen->empty()) saveState(*chosen);
}

bool VoicePresenter::saveWav(const std::string& path) {
  const auto song = song_ ? song_() : std::nullopt;
  if (!song) {
    setStatus(std::string(voices::kNoSong));
    return false;
  }
  try {
    const std::vector<std::uint8_t> bytes = songBytes(*song);
    player::WavExport job(bytes, player::exportTimes(ReadSongLength(bytes)), pathFromText(path),
                          echoClear_ ? echoClear_() : kEchoClearNo);
    const int total = static_cast<int>(std::min<std::size_t>(job.frames(), 0x7FFFFFFF));
    view_.startProgress("Saving " + textFromPath(pathFromText(song->path).stem()) + " as WAV", total);
    bool cancelled = false;
    try {
      while (!cancelled && job.step()) cancelled = !view_.progressed(static_cast<int>(job.written()));
    } catch (...) {
      view_.endProgress();
      throw;
    }
    view_.endProgress();
    if (cancelled) {
      setStatus("WAV not saved: cancelled");
      return false;  // the job takes its partial file with it
    }
  } catch (const KanteloError& e) {
    setStatus("WAV not saved: " + e.description());
    return false;
  }
  setStatus("Saved " + fileName(path));
  return true;
}

bool VoicePresenter::saveState(const std::string& path) {
  auto snapshot = inspector_ ? inspector_->stateSnapshot() : std::nullopt;
  if (!snapshot) {
    setStatus("Save state needs the virtual APU");
    return false;
  }
  // The state keeps the tags of the song it was loaded from (titles, artist, length and fade).
  if (const auto song = song_ ? song_() : std::nullopt) {
    try {
      *snapshot = player::withTagsOf(std::move(*snapshot), songBytes(*song));
    } catch (const KanteloError&) {
      // The song's file is gone since it was loaded: the state is saved without its tags.
    }
  }
  try {
    player::writeWholeFile(pathFromText(path), *snapshot);
  } catch (const KanteloError& e) {
    setStatus("State not saved: " + e.description());
    return false;
  }
  setStatus("Saved " + fileName(path));
  return true;
}

}  // namespace kantelo
