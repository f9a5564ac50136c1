// The voice view on Windows, opened from the main window over the in-process virtual APU: clicks on
// the meters (at the window's dpi), and every export into a folder whose name is outside the ANSI
// code page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/text_format.h"
#include "player/audio_export.h"
#include "player/backends/virtual_apu_port.h"
#include "player/stems.h"
#include "spc/song_length.h"
#include "support/platform.h"
#include "support/shared_data.h"
#include "win32/form1_window.h"
#include "win32/voice_window.h"
#include "win32_window.h"

namespace kantelo::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened gives an empty vector, not an error, so the size checks below also
// fail for an export that was never written.
Bytes readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The corpus song with its ID666 length and fade set, so an export is short.
Bytes taggedSong(unsigned seconds, unsigned fadeMs) {
  // The bytes are patched without a size check, so the corpus has to be present before this is
  // called. Both numbers go in as little-endian binary, not as digits: a fade of 500 ms becomes F4
  // 01 00 00 at 0xAC.
  Bytes file = readAll(corpusDir() / "snesspcjs__secret_of_mana_binary.spc");
  for (int i = 0; i < 3; ++i) file[0xA9 + i] = static_cast<std::uint8_t>(seconds >> (8 * i));
  for (int i = 0; i < 4; ++i) file[0xAC + i] = static_cast<std::uint8_t>(fadeMs >> (8 * i));
  return file;
}

void clickVoice(const win32::VoiceWindow& view, int voice, bool shift) {
  HWND meters = view.control(voices::kMeters);
  // The middle of the voice's row, computed in 96-dpi units and scaled to the window: at 144 dpi,
  // an offset of 96 becomes 144 pixels.
  const int y =
      MulDiv(voices::kHeaderHeight + voice * voices::kRowHeight + voices::kRowHeight / 2, view.dpi(), 96);
  // A sent message leaves the keyboard state alone, so Shift travels in the message's own key
  // flags.
  SendMessageW(meters, WM_LBUTTONDOWN, shift ? MK_SHIFT | MK_LBUTTON : MK_LBUTTON, MAKELPARAM(100, y));
  SendMessageW(meters, WM_LBUTTONUP, 0, MAKELPARAM(100, y));
}

// A click on the progress box's Cancel at the first chance the export gives.
void CALLBACK cancelExport(HWND, UINT, UINT_PTR timer, DWORD) {
  // Until the box exists a tick does nothing, and the timer stays on to try again.
  if (HWND box = FindWindowW(win32::VoiceWindow::kProgressClass, nullptr)) {
    // Stopped before the cancel is sent, so that a later tick can't cancel another export.
    KillTimer(nullptr, timer);
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

// The size test comes first, so a short or missing file is never read past its end; the four
// marker bytes alone don't pass either.
bool hasFlacSignature(const fs::path& path) {
  const Bytes bytes = readAll(path);
  return bytes.size() > 4 && std::equal(bytes.begin(), bytes.begin() + 4, "fLaC");
}

// Counts only files with the expected stem names; a folder that doesn't exist gives 0.
std::size_t stemsIn(const fs::path& folder) {
  std::size_t n = 0;
  for (std::size_t s = 0; s < player::kStemCount; ++s) n += fs::exists(folder / player::stemFileName(s));
  return n;
}

TEST(Win32VoiceView, FromTheMainWindowMutesAndSavesEveryExport) {
  KANTELO_REQUIRE_SHARED("corpus");
  TempDir dir;
  const fs::path folder = dir.path() / fs::path(L"Saved \u00e9\u4e50");
  fs::create_directories(folder);
  const Bytes song = taggedSong(1, 500);
  const fs::path source = folder / fs::path(L"Mana \u00e9.spc");
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // it is dropped.
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));

  player::VirtualApuPort port;
  FakeClock clock(0.0, 1e-6);
  win32::Form1Window window(port, clock);
  std::vector<std::string> messages;
  window.setMessageDisplay([&](const std::string&, const std::string& t) { messages.push_back(t); });
  window.show(SW_SHOWNOACTIVATE);
  click(window.control(kVoicesButton.name));
  win32::VoiceWindow& view = window.voiceWindow();
  EXPECT_TRUE(IsWindowVisible(view.window()));
  const auto status = [&] { return win32::windowText(view.control(voices::kStatus)); };
  std::vector<std::string> asked;
  std::optional<std::string> answer;
  view.setSaveDialog([&](HWND, const voices::SaveKind& kind) {
    asked.push_back(std::string(kind.caption));
    return answer;
  });
  view.setFolderDialog([&](HWND, std::string_view caption) {
    asked.push_back(std::string(caption));
    return answer;
  });

  // Before a load: no dialog, and the reason.
  click(view.control(voices::kSaveWav));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(status(), voices::kNoSong);

  dropFiles(window.window(), {source.wstring()});
  ASSERT_EQ(messages, std::vector<std::string>{});
  // The mask has one bit per voice, and the clicks build on each other. A plain click on voice 1
  // sets 0x02; Shift on voice 4 mutes all the others, 0xFF without 0x10; the same again clears the
  // mask and doesn't bring 0x02 back.
  const struct {
    int voice;
    bool shift;
    std::uint8_t muted;
  } clicks[] = {{1, false, 0x02}, {4, true, 0xEF}, {4, true, 0x00}};
  for (const auto& c : clicks) {
    clickVoice(view, c.voice, c.shift);
    EXPECT_EQ(view.presenter().mutedVoices(), c.muted) << c.voice;
  }

  // A bare name gets ".wav"; the song to its 1 s and 0.5 s fade.
  answer = textFromPath(folder / L"forest");
  click(view.control(voices::kSaveWav));
  EXPECT_EQ(asked, std::vector<std::string>{"Save as WAV"});
  EXPECT_EQ(status(), "Saved forest.wav");
  // A 44-byte header, then 1.5 s at 32000 Hz, which is 48000 frames of 4 bytes (16-bit stereo):
  // 192044 bytes.
  EXPECT_EQ(readAll(folder / L"forest.wav").size(), 44 + 4 * 48000u);
  EXPECT_FALSE(fs::exists(folder / L"forest"));
  EXPECT_TRUE(IsWindowEnabled(view.window())) << "the progress box gave the window back";

  // FLAC by the name; the nine stems into a folder that is made.
  if (player::flacInBuild()) {
    answer = textFromPath(folder / L"forest \u4e50.flac");
    click(view.control(voices::kSaveWav));
    // The status is compared as UTF-8, where U+4E50 is E4 B9 90.
    EXPECT_EQ(status(), "Saved forest \xE4\xB9\x90.flac");
    EXPECT_TRUE(hasFlacSignature(folder / L"forest \u4e50.flac"));
  }
  answer = textFromPath(folder / L"stems \u4e50");
  click(view.control(voices::kSaveStems));
  EXPECT_EQ(asked.back(), voices::kStemsCaption);
  EXPECT_EQ(status(), "Saved 9 stems in stems \xE4\xB9\x90");
  // Each stem is as long as the full mix.
  for (std::size_t s = 0; s < player::kStemCount; ++s)
    EXPECT_EQ(readAll(folder / L"stems \u4e50" / player::stemFileName(s)).size(), 44 + 4 * 48000u) << s;

  // Cancel in the progress box: nothing written.
  const Bytes longer = taggedSong(60, 0);
  std::ofstream(folder / L"song.spc", std::ios::binary)
      .write(reinterpret_cast<const char*>(longer.data()), static_cast<std::streamsize>(longer.size()));
  window.presenter().commands().loadSong(textFromPath(folder / L"song.spc"));
  answer = textFromPath(folder / L"long.wav");
  // Set before the click, which returns only once the export has ended. With no window, the
  // timer's ticks arrive through this thread's message loop while the export runs.
  SetTimer(nullptr, 0, 1, cancelExport);
  click(view.control(voices::kSaveWav));
  EXPECT_EQ(status(), "WAV not saved: cancelled");
  EXPECT_FALSE(fs::exists(folder / L"long.wav"));
  EXPECT_EQ(FindWindowW(win32::VoiceWindow::kProgressClass, nullptr), nullptr);
  answer = textFromPath(folder / L"long stems");
  // The first timer stopped itself, so this export needs its own.
  SetTimer(nullptr, 0, 1, cancelExport);
  click(view.control(voices::kSaveStems));
  EXPECT_EQ(status(), "Stems not saved: cancelled");
  EXPECT_EQ(stemsIn(folder / L"long stems"), 0u);

  // The running state, with the song's tags.
  answer = textFromPath(folder / L"state \u4e50.spc");
  click(view.control(voices::kSaveState));
  EXPECT_EQ(asked.back(), "Save state as SPC");
  EXPECT_EQ(status(), "Saved state \xE4\xB9\x90.spc");
  const Bytes saved = readAll(folder / L"state \u4e50.spc");
  // An SPC file's full size: 0x100 of header, 0x10000 of RAM and 0x100 for the DSP registers and
  // the rest. The header comparison below relies on it.
  ASSERT_GE(saved.size(), 0x10200u);
  const SongLength length = ReadSongLength(saved);
  EXPECT_EQ(length.lengthSeconds, 60);
  // The tags start at 0x2E; the bytes before them hold the CPU registers, which change as the song
  // runs.
  EXPECT_TRUE(std::equal(longer.begin() + 0x2E, longer.begin() + 0x100, saved.begin() + 0x2E));
}

}  // namespace
}  // namespace kantelo::testing
