#include "control/voice_presenter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "player/audio_export.h"
#include "player/snapshot_file.h"
#include "player/stems.h"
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

std::string songStem(const MainCommands::Song& song) {
  return textFromPath(pathFromText(song.path).stem());
}

// The renderers read their song from a file: a song held in memory (an archive's entry) is put
// in one in the temporary folder while they run.
class SongFile {
 public:
  explicit SongFile(const MainCommands::Song& song) {
    if (!song.bytes) {
      path_ = pathFromText(song.path);
      return;
    }
    std::random_device random;
    temporary_ = std::filesystem::temp_directory_path() /
                 ("kantelo-export-" + std::to_string(random()) + "-" + std::to_string(random()) + ".spc");
    player::writeWholeFile(temporary_, *song.bytes);
    path_ = temporary_;
  }
  ~SongFile() {
    std::error_code ignored;
    if (!temporary_.empty()) std::filesystem::remove(temporary_, ignored);
  }
  SongFile(const SongFile&) = delete;
  SongFile& operator=(const SongFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, temporary_;
};

// The song's render as Save as WAV makes it: its tagged length and fade, its state put straight
// into a fresh virtual APU.
player::RenderOptions exportOptions(std::span<const std::uint8_t> bytes, EchoClear echoClear) {
  const player::ExportTimes times = player::exportTimes(ReadSongLength(bytes));
  player::RenderOptions options;
  options.seconds = times.lengthSeconds + times.fadeSeconds;  // the fade is the last of it
  options.fadeSeconds = times.fadeSeconds;
  options.echoClear = echoClear;
  options.direct = true;
  return options;
}

std::size_t framesOf(const player::RenderOptions& options) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, options.seconds) * player::kOutputRate));
}

// Thrown out of a renderer's progress when the user cancels: the renderer leaves no file.
struct Cancelled {};

}  // namespace

VoicePresenter::VoicePresenter(ApuInspector* inspector, VoiceWindowView& view, SongSource song,
                               std::function<EchoClear()> echoClear)
    : inspector_(inspector), view_(view), song_(std::move(song)), echoClear_(std::move(echoClear)) {
  view_.setToolTip(voices::kMeters, std::string(voices::kMetersTip));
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
  view_.setText(voices::kStatus, status_);
}

void VoicePresenter::clicked(std::string_view control) {
  if (control == voices::kSaveWav) saveWavClicked();
  if (control == voices::kSaveState) saveStateClicked();
  if (control == voices::kSaveStems) saveStemsClicked();
}

void VoicePresenter::saveWavClicked() {
  // Nothing to ask a file name for before a song has been loaded.
  if (!(song_ ? song_() : std::nullopt)) {
    setStatus(std::string(voices::kNoSong));
    return;
  }
  const auto chosen = view_.chooseSaveFile(voices::kWav);
  if (!chosen || chosen->empty()) return;
  // A name typed without an extension gets the one the first filter shows.
  std::filesystem::path path = pathFromText(*chosen);
  if (!path.has_extension()) path += std::string(".") + std::string(voices::kWav.extension);
  saveWav(textFromPath(path));
}

void VoicePresenter::saveStateClicked() {
  const auto chosen = view_.chooseSaveFile(voices::kState);
  if (chosen && !chosen->empty()) saveState(*chosen);
}

bool VoicePresenter::withProgress(const std::string& text, std::size_t total,
                                  const std::function<void(const player::RenderProgress&)>& render) {
  const auto clamp = [](std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, 0x7FFFFFFF)); };
  view_.startProgress(text, clamp(total));
  try {
    render([&](std::size_t done, std::size_t) {
      if (!view_.progressed(clamp(done))) throw Cancelled{};
    });
  } catch (const Cancelled&) {
    view_.endProgress();
    return false;
  } catch (...) {
    view_.endProgress();
    throw;
  }
  view_.endProgress();
  return true;
}

bool VoicePresenter::saveWav(const std::string& path) {
  const auto song = song_ ? song_() : std::nullopt;
  const bool flac = player::formatForPath(pathFromText(path)) == player::AudioFormat::Flac;
  const std::string kind = flac ? "FLAC" : "WAV";
  if (!song) {
    setStatus(std::string(voices::kNoSong));
    return false;
  }
  try {
    const std::vector<std::uint8_t> bytes = songBytes(*song);
    const EchoClear echoClear = echoClear_ ? echoClear_() : EchoClear::No;
    const std::string text = "Saving " + songStem(*song) + " as " + kind;
    bool done = false;
    if (flac) {
      const player::RenderOptions options = exportOptions(bytes, echoClear);
      const SongFile file(*song);
      done = withProgress(text, framesOf(options), [&](const player::RenderProgress& progress) {
        player::renderAudio(file.path(), options, pathFromText(path), player::kOutputRate, progress);
      });
    } else {
      player::WavExport job(bytes, player::exportTimes(ReadSongLength(bytes)), pathFromText(path), echoClear);
      // The job takes its partial file with it when it is stopped.
      done = withProgress(text, job.frames(), [&](const player::RenderProgress& progress) {
        while (job.step()) progress(job.written(), job.frames());
      });
    }
    if (!done) {
      setStatus(kind + " not saved: cancelled");
      return false;
    }
  } catch (const KanteloError& e) {
    setStatus(kind + " not saved: " + e.description());
    return false;
  }
  setStatus("Saved " + fileName(path));
  return true;
}

void VoicePresenter::saveStemsClicked() {
  if (!(song_ ? song_() : std::nullopt)) {
    setStatus(std::string(voices::kNoSong));
    return;
  }
  const auto chosen = view_.chooseFolder(voices::kStemsCaption);
  if (chosen && !chosen->empty()) saveStems(*chosen);
}

bool VoicePresenter::saveStems(const std::string& folder) {
  const auto song = song_ ? song_() : std::nullopt;
  if (!song) {
    setStatus(std::string(voices::kNoSong));
    return false;
  }
  try {
    const player::RenderOptions options =
        exportOptions(songBytes(*song), echoClear_ ? echoClear_() : EchoClear::No);
    const SongFile file(*song);
    if (!withProgress("Saving the stems of " + songStem(*song), framesOf(options),
                      [&](const player::RenderProgress& progress) {
                        player::renderStems(file.path(), options, pathFromText(folder), progress);
                      })) {
      setStatus("Stems not saved: cancelled");
      return false;
    }
  } catch (const KanteloError& e) {
    setStatus("Stems not saved: " + e.description());
    return false;
  }
  setStatus("Saved " + std::to_string(player::kStemCount) + " stems in " + fileName(folder));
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
