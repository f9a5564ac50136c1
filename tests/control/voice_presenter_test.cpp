// The voice view's rules, once for every toolkit: a recording view stands in for the window, the
// in-process virtual APU and the corpus for the song.

#include "control/voice_presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "emu/state.h"
#include "player/audio_export.h"
#include "player/backends/virtual_apu_port.h"
#include "player/recording.h"
#include "player/snapshot_file.h"
#include "player/stems.h"
#include "player/wav_writer.h"
#include "spc/song_length.h"
#include "support/ignored_controls.h"
#include "support/platform.h"
#include "support/shared_data.h"

#ifdef KANTELO_TEST_FLAC
#include "support/flac_decode.h"
#endif

namespace kantelo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::corpusDir;
using testing::TempDir;

const char* kSong = "snesspcjs__secret_of_mana_binary.spc";

Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A window that records what it is told and answers as the test says.
class RecordingView final : public testing::IgnoredControls<VoiceWindowView> {
 public:
  void showReadings(const std::optional<VoiceReadings>& r, std::uint8_t m) override {
    readings = r;
    muted = m;
  }
  void setText(std::string_view c, const std::string& t) override {
    if (c == voices::kStatus) status = t;
  }
  std::optional<std::string> chooseSaveFile(const voices::SaveKind& kind) override {
    asked.push_back(std::string(kind.caption) + " " + std::string(kind.description) + " *." +
                    std::string(kind.extension));
    return answer;
  }
  std::optional<std::string> chooseFolder(std::string_view caption) override {
    asked.push_back(std::string(caption));
    return answer;
  }
  void startProgress(const std::string& text, int total) override {
    progress.push_back(text + " 0/" + std::to_string(total));
    open = true;
  }
  bool progressed(int value) override {
    EXPECT_TRUE(open);
    last = value;
    return ++steps < cancelAfter;
  }
  void endProgress() override {
    progress.push_back("end at " + std::to_string(last));
    open = false;
  }

  std::optional<VoiceReadings> readings;
  std::uint8_t muted = 0xFF;
  std::string status = "unset";
  std::vector<std::string> asked;
  std::optional<std::string> answer;
  std::vector<std::string> progress;
  bool open = false;
  int last = 0, steps = 0, cancelAfter = 1 << 30;
};

// The file with its ID666 tag's length and fade set (and no extended tag to win over it).
Bytes withTaggedTimes(Bytes file, unsigned seconds, unsigned fadeMs) {
  for (int i = 0; i < 3; ++i) file[0xA9 + i] = static_cast<std::uint8_t>(seconds >> (8 * i));
  for (int i = 0; i < 4; ++i) file[0xAC + i] = static_cast<std::uint8_t>(fadeMs >> (8 * i));
  return file;
}

TEST(VoicePresenter, WithoutAVirtualApuItSaysSoAndChangesNothing) {
  RecordingView view;
  VoicePresenter presenter(nullptr, view, {});
  EXPECT_FALSE(view.readings);
  EXPECT_EQ(view.status, voices::kNeedsVirtualApu);
  presenter.voiceClicked(3, false);
  EXPECT_EQ(presenter.mutedVoices(), 0);
  TempDir dir;
  EXPECT_FALSE(presenter.saveState((dir / "s.spc").string()));
  EXPECT_EQ(view.status, "Save state needs the virtual APU");
  EXPECT_FALSE(fs::exists(dir / "s.spc"));
  // An export's message stays until voices can be shown again.
  presenter.refresh();
  EXPECT_EQ(view.status, "Save state needs the virtual APU");
}

struct VoicePresenterOnTheApu : ::testing::Test {
  void SetUp() override {
    KANTELO_REQUIRE_SHARED("corpus");
    song = withTaggedTimes(readAll(corpusDir() / kSong), 1, 500);
    current = MainCommands::Song{"mana.spc", std::make_shared<const Bytes>(song)};
    player::putFileState(port.apu(), song, EchoClear::No);
    port.apu().run(6400 * emu::kCyclesPerSample);
    presenter = std::make_unique<VoicePresenter>(
        &port, view, [this] { return current; }, [] { return EchoClear::No; });
  }
  Bytes song;
  std::optional<MainCommands::Song> current;
  player::VirtualApuPort port;
  RecordingView view;
  std::unique_ptr<VoicePresenter> presenter;
  TempDir dir;
};

// The meters show the registers as they stand, and clicks move the mask as the readout's rules say.
TEST_F(VoicePresenterOnTheApu, ShowsTheVoicesAndMutesByClicks) {
  ASSERT_TRUE(view.readings);
  const VoiceReadings expected = readVoices(port.apu().dspRegisters());
  for (int v = 0; v < 8; ++v) EXPECT_EQ(view.readings->voices[v].envelope, expected.voices[v].envelope);
  EXPECT_EQ(view.readings->mainLeft, expected.mainLeft);
  EXPECT_EQ(view.readings->echoRight, expected.echoRight);
  EXPECT_EQ(presenter->status(), "");
  const struct {
    int voice;
    bool solo;
    std::uint8_t muted;
  } steps[] = {{1, false, 0x02}, {4, true, 0xEF}, {4, true, 0x00}};
  for (const auto& s : steps) {
    presenter->voiceClicked(s.voice, s.solo);
    EXPECT_EQ(presenter->mutedVoices(), s.muted);
    EXPECT_EQ(view.muted, s.muted);
  }
}

// Save as WAV...: nothing asked before a song is loaded; a bare name gets ".wav"; the progress runs
// to the song's 1.5 s and closes; a dialog cancelled writes nothing.
TEST_F(VoicePresenterOnTheApu, SaveAsWavAsksOnlyWithASongAndAddsTheExtension) {
  const auto loaded = current;
  current.reset();
  view.answer = (dir / "forest").string();
  presenter->saveWavClicked();
  EXPECT_TRUE(view.asked.empty());
  EXPECT_EQ(view.status, voices::kNoSong);

  current = loaded;
  presenter->saveWavClicked();
  EXPECT_EQ(view.asked, std::vector<std::string>{"Save as WAV WAV Files *.wav"});
  EXPECT_EQ(view.status, "Saved forest.wav");
  ASSERT_EQ(view.progress.size(), 2u);
  EXPECT_EQ(view.progress[0], "Saving mana as WAV 0/48000");
  EXPECT_FALSE(view.open);
  EXPECT_EQ(readAll(dir / "forest.wav").size(), 44 + 4 * 48000u);
  EXPECT_FALSE(fs::exists(dir / "forest"));

  view.answer.reset();
  presenter->saveWavClicked();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Cancelled in its progress box, or failing: no file, a file it was to replace as it was, and the
// progress box closed.
TEST_F(VoicePresenterOnTheApu, CancelledOrFailedWavLeavesNoFile) {
  const fs::path wav = dir / "song.wav";
  std::ofstream(wav) << "older";
  view.cancelAfter = 2;
  EXPECT_FALSE(presenter->saveWav(wav.string()));
  EXPECT_EQ(view.status, "WAV not saved: cancelled");
  EXPECT_FALSE(view.open);
  EXPECT_EQ(readAll(wav), (Bytes{'o', 'l', 'd', 'e', 'r'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  EXPECT_FALSE(presenter->saveWav((dir / "no" / "x.wav").string()));
  EXPECT_TRUE(view.status.starts_with("WAV not saved: ")) << view.status;
  EXPECT_FALSE(fs::exists(dir / "no"));
}

std::size_t exportLeftovers() {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    n += e.path().filename().string().starts_with("kantelo-export-");
  return n;
}

// The temporary folder of this process pointed at a folder of the test's own while it lives, so that
// other tests' exports running at the same time do not change what is counted there.
class OwnTemporaryFolder {
 public:
  explicit OwnTemporaryFolder(const fs::path& folder) {
    fs::create_directories(folder);
    const char* old = std::getenv(kVariable);
    if (old) old_ = old;
    set(folder.string().c_str());
  }
  ~OwnTemporaryFolder() { set(old_ ? old_->c_str() : nullptr); }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

 private:
#ifdef _WIN32
  static constexpr const char* kVariable = "TMP";
  static void set(const char* value) {
    _putenv_s(kVariable, value ? value : "");
  }
#else
  static constexpr const char* kVariable = "TMPDIR";
  static void set(const char* value) {
    if (value)
      setenv(kVariable, value, 1);
    else
      unsetenv(kVariable);
  }
#endif
  std::optional<std::string> old_;
};

// A name ending in .flac is written as FLAC, offered as the dialog's second type; stopped, it
// leaves nothing, not even its partial file. A song held in memory leaves no file behind in the
// temporary folder.
TEST_F(VoicePresenterOnTheApu, SaveAsWavWritesFlacByTheName) {
  EXPECT_EQ(voices::kWav.otherExtension, "flac");
  const testing::TempDir ownTemporaries;
  const OwnTemporaryFolder temporary(ownTemporaries.path());
  const std::size_t leftovers = exportLeftovers();
  const fs::path flac = dir / "forest.flac";
  if (!player::flacInBuild()) {
    EXPECT_FALSE(presenter->saveWav(flac.string()));
    EXPECT_TRUE(view.status.starts_with("FLAC not saved: ")) << view.status;
    GTEST_SKIP() << "FLAC is not in this build";
  }
  ASSERT_TRUE(presenter->saveWav(flac.string())) << view.status;
  EXPECT_EQ(view.status, "Saved forest.flac");
  EXPECT_EQ(view.progress, (std::vector<std::string>{"Saving mana as FLAC 0/48000", "end at 48000"}));
  const Bytes written = readAll(flac);
  ASSERT_GT(written.size(), 4u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "fLaC");
#ifdef KANTELO_TEST_FLAC
  // The same samples as the WAV the window writes of the song.
  ASSERT_TRUE(presenter->saveWav((dir / "forest.wav").string()));
  const Bytes wav = readAll(dir / "forest.wav");
  std::vector<std::int16_t> wavSamples;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
    wavSamples.push_back(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8));
  EXPECT_EQ(testing::decodeFlac(flac).samples, wavSamples);
  fs::remove(dir / "forest.wav");
#endif

  view.cancelAfter = view.steps + 2;
  const fs::path stopped = dir / "stopped.flac";
  EXPECT_FALSE(presenter->saveWav(stopped.string()));
  EXPECT_EQ(view.status, "FLAC not saved: cancelled");
  EXPECT_FALSE(view.open);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(exportLeftovers(), leftovers);
}

// Save stems...: a folder asked for only with a song; the nine stems of the song's 1.5 s there;
// cancelled, none of them.
TEST_F(VoicePresenterOnTheApu, SaveStemsWritesNineFilesOrNone) {
  const auto loaded = current;
  current.reset();
  view.answer = (dir / "stems").string();
  presenter->saveStemsClicked();
  EXPECT_TRUE(view.asked.empty());
  EXPECT_EQ(view.status, voices::kNoSong);

  current = loaded;
  presenter->saveStemsClicked();
  EXPECT_EQ(view.asked, std::vector<std::string>{std::string(voices::kStemsCaption)});
  EXPECT_EQ(view.status, "Saved 9 stems in stems");
  EXPECT_EQ(view.progress, (std::vector<std::string>{"Saving the stems of mana 0/48000", "end at 48000"}));
  for (std::size_t s = 0; s < player::kStemCount; ++s)
    EXPECT_EQ(fs::file_size(dir / "stems" / player::stemFileName(s)), 44 + 4 * 48000u) << s;

  view.cancelAfter = view.steps + 2;
  const fs::path stopped = dir / "stopped";
  EXPECT_FALSE(presenter->saveStems(stopped.string()));
  EXPECT_EQ(view.status, "Stems not saved: cancelled");
  EXPECT_FALSE(view.open);
  EXPECT_TRUE(!fs::exists(stopped) || fs::is_empty(stopped));
}

// Save state as SPC...: the running APU's state with the tags of the song it was loaded from, also
// when the song is a file (here under a name outside ASCII); a folder that is not there is said.
TEST_F(VoicePresenterOnTheApu, SaveStateKeepsTheSongsTags) {
  const fs::path source = dir.write("for\xC3\xAAt \xE4\xB9\x90.spc", song);
  for (const auto& from : {*current, MainCommands::Song{source.string(), nullptr}}) {
    current = from;
    view.answer = (dir / "now.spc").string();
    presenter->saveStateClicked();
    EXPECT_EQ(view.asked.back(), "Save state as SPC SPC Files *.spc");
    EXPECT_EQ(view.status, "Saved now.spc");
    const Bytes file = readAll(dir / "now.spc");
    port.apu().syncDsp();
    EXPECT_EQ(file, player::withTagsOf(player::snapshotFile(emu::captureState(port.apu())), song));
    EXPECT_EQ(ReadSongLength(file).lengthSeconds, 1);
    EXPECT_EQ(ReadSongLength(file).fadeSeconds, 0.5);
    EXPECT_TRUE(std::equal(song.begin() + 0x2E, song.begin() + 0x100, file.begin() + 0x2E));
    const emu::ApuState back = player::stateFromSnapshot(file);
    EXPECT_EQ(back.ram, emu::captureState(port.apu()).ram);
  }
  EXPECT_FALSE(presenter->saveState((dir / "no" / "x.spc").string()));
  EXPECT_TRUE(view.status.starts_with("State not saved: ")) << view.status;
}

}  // namespace
}  // namespace kantelo
