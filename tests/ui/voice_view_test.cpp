// The voice view on the in-process virtual APU: what it shows, what a click on a voice does (and
// never does), and the two exports.

#include "ui/voice_view.h"

#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "emu/state.h"
#include "player/backends/virtual_apu_port.h"
#include "player/recording.h"
#include "player/snapshot_file.h"
#include "player/stems.h"
#include "player/wav_writer.h"
#include "port/dynamic_port_library.h"
#include "spc/song_length.h"
#include "support/apu_state.h"
#include "support/shared_data.h"

namespace kantelo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Its echo takes voices from the first samples on, with feedback: a mute that reached the chip
// would show in the RAM the echo writes.
const char* kSong = "snesspcjs__secret_of_mana_binary.spc";

Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path tempDir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("kantelo_voice_view_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The file with its ID666 tag's length and fade set, in the binary form the song's tag has (and no
// extended tag to win over it).
Bytes withTaggedTimes(Bytes file, unsigned seconds, unsigned fadeMs) {
  for (int i = 0; i < 3; ++i) file[0xA9 + i] = static_cast<std::uint8_t>(seconds >> (8 * i));
  for (int i = 0; i < 4; ++i) file[0xAC + i] = static_cast<std::uint8_t>(fadeMs >> (8 * i));
  const SongLength length = ReadSongLength(file);
  EXPECT_EQ(length.lengthSeconds, seconds);
  EXPECT_EQ(length.fadeSeconds, fadeMs / 1000.0);
  return file;
}

void runFor(emu::Apu& apu, double seconds, std::vector<std::int16_t>* out = nullptr) {
  const auto frames = static_cast<std::size_t>(seconds * 32000);
  if (out) {
    out->assign(2 * frames, 0);
    apu.setOutput(out->data(), frames);
  }
  apu.run(frames * emu::kCyclesPerSample);
  apu.setOutput(nullptr, 0);
}

QRect row(VoiceView& view, int v) {
  return view.findChild<VoiceMeters*>("voiceMeters")->voiceRow(v);
}

void click(VoiceView& view, int v, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mouseClick(view.findChild<VoiceMeters*>("voiceMeters"), Qt::LeftButton, modifiers,
                    row(view, v).center());
}

TEST(VoiceView, MutingByClicksChangesTheSoundAndNeverTheApu) {
  KANTELO_REQUIRE_SHARED("corpus");
  const Bytes song = readAll(corpusDir() / kSong);
  player::VirtualApuPort viewed, plain;
  for (auto* port : {&viewed, &plain}) player::putFileState(port->apu(), song, EchoClear::No);
  VoiceView view(&viewed, {});
  view.show();

  // Click, shift-click, shift-click again: the mask moves as the readout's rules say, the output
  // with it, and after each step the chip's state is the unmuted run's.
  struct Step {
    int voice;
    Qt::KeyboardModifiers modifiers;
    std::uint8_t muted;
  };
  const Step steps[] = {{1, Qt::NoModifier, 0x02},
                        {0, Qt::NoModifier, 0x03},
                        {4, Qt::ShiftModifier, 0xEF},
                        {4, Qt::ShiftModifier, 0x00},
                        {7, Qt::ShiftModifier, 0x7F}};
  bool heardADifference = false;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.voice);
    click(view, s.voice, s.modifiers);
    EXPECT_EQ(view.mutedVoices(), s.muted);
    std::vector<std::int16_t> a, b;
    runFor(viewed.apu(), 0.5, &a);
    runFor(plain.apu(), 0.5, &b);
    // The S-DSP may be inside a sample when the mask changes: that sample mixes some voices under
    // each mask, so the comparison starts with the next.
    a.erase(a.begin(), a.begin() + 2);
    b.erase(b.begin(), b.begin() + 2);
    if (s.muted != 0) {
      heardADifference = heardADifference || a != b;
    } else {
      EXPECT_EQ(a, b);
    }
    viewed.apu().syncDsp();
    plain.apu().syncDsp();
    EXPECT_TRUE(*viewed.stateSnapshot() == *plain.stateSnapshot());
  }
  EXPECT_TRUE(heardADifference);
  expectSameState(viewed.apu(), plain.apu());

  // The meters show the registers as they stand.
  view.refresh();
  const auto readings = view.findChild<VoiceMeters*>("voiceMeters")->readings();
  ASSERT_TRUE(readings);
  const VoiceReadings expected = readVoices(viewed.apu().dspRegisters());
  for (int v = 0; v < 8; ++v) {
    EXPECT_EQ(readings->voices[v].envelope, expected.voices[v].envelope);
    EXPECT_EQ(readings->voices[v].output, expected.voices[v].output);
  }
  EXPECT_EQ(readings->mainLeft, expected.mainLeft);
  EXPECT_EQ(view.statusText(), "");
}

// Hardware's library (a stand-in with the six functions only), or none: the view says it needs the
// virtual APU, shows no voices, and a click changes nothing.
TEST(VoiceView, WithoutAVirtualApuItSaysSo) {
  DynamicPortLibrary missing("/nonexistent/folder/libAPU_DLL.so");
  for (ApuInspector* inspector :
       {static_cast<ApuInspector*>(nullptr), static_cast<ApuInspector*>(&missing)}) {
    VoiceView view(inspector, {});
    view.show();
    EXPECT_EQ(view.statusText(), VoiceView::kNeedsVirtualApu);
    EXPECT_FALSE(view.findChild<VoiceMeters*>("voiceMeters")->readings());
    EXPECT_EQ(view.findChild<VoiceMeters*>("voiceMeters")->toolTip().toStdString(), voices::kMetersTip);
    click(view, 3);
    EXPECT_EQ(view.mutedVoices(), 0);
    EXPECT_FALSE(view.saveState(QString::fromStdString((tempDir("none") / "s.spc").string())));
  }
}

struct VoiceViewExport : ::testing::Test {
  // In SetUp, not the constructor: a skip there (no corpus) keeps the test body from running.
  void SetUp() override {
    KANTELO_REQUIRE_SHARED("corpus");
    song = withTaggedTimes(readAll(corpusDir() / kSong), 1, 500);
    current = MainCommands::Song{"mana.spc", std::make_shared<const Bytes>(song)};
    player::putFileState(port.apu(), song, EchoClear::No);
    runFor(port.apu(), 0.2);
  }
  Bytes song;
  std::optional<MainCommands::Song> current;
  player::VirtualApuPort port;
  VoiceView view{&port, [this] { return current; }};
};

// The song to its tagged 1 s and 0.5 s fade, from the file (not the playing APU): the samples of a
// render of the file, faded to a silent last frame; the file only under its own name once whole.
TEST_F(VoiceViewExport, SaveAsWavWritesTheFadedSong) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path wav = tempDir("wav") / "song.wav";
  ASSERT_TRUE(view.saveWav(QString::fromStdString(wav.string()))) << qPrintable(view.statusText());
  const Bytes written = readAll(wav);
  const std::size_t frames = 48000;
  ASSERT_EQ(written.size(), 44 + 4 * frames);
  const auto header = player::wavHeader(frames);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), written.begin()));
  EXPECT_FALSE(fs::exists(fs::path(wav) += ".part"));

  const fs::path source = wav.parent_path() / "song.spc";
  std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(song.data()), song.size());
  player::RenderOptions options;
  options.seconds = 1.5;
  options.echoClear = EchoClear::No;
  options.direct = true;
  const auto rendered = player::renderSong(source, options);
  ASSERT_EQ(rendered.size(), 2 * frames);
  const auto sample = [&](std::size_t i) {
    return static_cast<std::int16_t>(written[44 + 2 * i] | written[45 + 2 * i] << 8);
  };
  bool heard = false;
  for (std::size_t i = 0; i < 2 * 32000; ++i) {  // full volume up to the fade
    ASSERT_EQ(sample(i), rendered[i]) << i;
    heard = heard || rendered[i] != 0;
  }
  EXPECT_TRUE(heard);
  for (std::size_t i = 2 * 32000; i < 2 * frames; ++i)  // then never louder than the render
    ASSERT_LE(std::abs(sample(i)), std::abs(rendered[i])) << i;
  EXPECT_EQ(sample(2 * frames - 2), 0);
  EXPECT_EQ(sample(2 * frames - 1), 0);
  EXPECT_EQ(view.statusText(), "Saved song.wav");
}

// Cancelled in its progress dialog: no file, and a file it was to replace is as it was.
TEST_F(VoiceViewExport, CancelledWavLeavesNoFile) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("cancel");
  const fs::path wav = dir / "song.wav";
  std::ofstream(wav) << "older";
  current->bytes = std::make_shared<const Bytes>(withTaggedTimes(song, 60, 0));
  QTimer::singleShot(0, &view, [this] {
    auto* progress = view.findChild<QProgressDialog*>("exportProgress");
    ASSERT_NE(progress, nullptr);
    progress->cancel();
  });
  EXPECT_FALSE(view.saveWav(QString::fromStdString(wav.string())));
  EXPECT_EQ(view.statusText(), "WAV not saved: cancelled");
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir), fs::directory_iterator()),
            std::vector<fs::path>{wav});
  EXPECT_EQ(readAll(wav), (Bytes{'o', 'l', 'd', 'e', 'r'}));

  current.reset();
  EXPECT_FALSE(view.saveWav(QString::fromStdString(wav.string())));
  EXPECT_EQ(view.statusText(), "No song loaded yet");
}

// The running APU's state, as a snapshot file that puts the same state back and keeps the tags of
// the song it was loaded from.
TEST_F(VoiceViewExport, SaveStateWritesTheRunningApu) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path spc = tempDir("state") / "now.spc";
  ASSERT_TRUE(view.saveState(QString::fromStdString(spc.string()))) << qPrintable(view.statusText());
  const Bytes file = readAll(spc);
  EXPECT_EQ(file, player::withTagsOf(player::snapshotFile(emu::captureState(port.apu())), song));
  const emu::ApuState back = player::stateFromSnapshot(file);
  const emu::ApuState now = emu::captureState(port.apu());
  EXPECT_EQ(back.ram, now.ram);
  EXPECT_EQ(back.dsp, now.dsp);
  EXPECT_EQ(back.regs.pc, now.regs.pc);
  // A folder that is not there: said, and nothing written.
  EXPECT_FALSE(view.saveState(QString::fromStdString((spc.parent_path() / "no" / "x.spc").string())));
  EXPECT_TRUE(view.statusText().startsWith("State not saved")) << qPrintable(view.statusText());
}

// Save as WAV... asks for a name only once a song is loaded, and a name typed without an extension
// gets ".wav".
TEST_F(VoiceViewExport, SaveAsWavAsksOnlyWithASongAndAddsTheExtension) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("typed");
  int asked = 0;
  view.setSaveDialog([&](QWidget*, const QString&, const QString&) {
    ++asked;
    return QString::fromStdString((dir / "forest").string());
  });
  auto* button = view.findChild<QPushButton*>("saveWav");
  ASSERT_NE(button, nullptr);
  const std::optional<MainCommands::Song> loaded = current;
  current.reset();
  button->click();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(view.statusText(), "No song loaded yet");

  current = loaded;
  button->click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(dir / "forest.wav")) << qPrintable(view.statusText());
  EXPECT_FALSE(fs::exists(dir / "forest"));
}

// Save stems... asks for a folder and fills it with the song's nine stems; Save as WAV... offers
// FLAC as its second file type.
TEST_F(VoiceViewExport, SaveStemsAndTheFlacFilter) {
  KANTELO_REQUIRE_SHARED("corpus");
  const fs::path dir = tempDir("stems");
  QString caption;
  view.setFolderDialog([&](QWidget*, const QString& c) {
    caption = c;
    return QString::fromStdString(dir.string());
  });
  auto* stems = view.findChild<QPushButton*>("saveStems");
  ASSERT_NE(stems, nullptr);
  EXPECT_EQ(stems->text(), "Save stems...");
  stems->click();
  EXPECT_EQ(caption, "Save stems to folder");
  EXPECT_EQ(view.statusText(),
            QString("Saved 9 stems in ") + QString::fromStdString(dir.filename().string()));
  for (std::size_t s = 0; s < player::kStemCount; ++s)
    EXPECT_EQ(fs::file_size(dir / player::stemFileName(s)), 44 + 4 * 48000u) << s;

  QString filter;
  view.setSaveDialog([&](QWidget*, const QString&, const QString& f) {
    filter = f;
    return QString();
  });
  view.findChild<QPushButton*>("saveWav")->click();
  EXPECT_EQ(filter, "WAV Files (*.wav);;FLAC Files (*.flac)");
}

}  // namespace
}  // namespace kantelo::testing
