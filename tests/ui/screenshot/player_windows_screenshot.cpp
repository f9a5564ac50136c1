// Takes the README's pictures of the playlist window and the voice view: the program as it starts
// (the port library bound by name, in real time), a folder of songs dropped on the main window, one
// of them loaded from the list, and both windows grabbed while it plays.
// Usage: kantelo_player_screenshot FOLDER SONG_ROW PLAYLIST_PNG VOICES_PNG (run on a display, e.g.
// under xvfb-run).

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "base/clock.h"
#include "port/dynamic_port_library.h"
#include "ui/form1.h"
#include "ui/playlist_window.h"
#include "ui/voice_view.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER SONG_ROW PLAYLIST_PNG VOICES_PNG\n", argv[0]);
    return 2;
  }
  kantelo::SteadyClock clock;
  kantelo::DynamicPortLibrary port;
  kantelo::Form1 form1(port, clock);
  form1.setMessageDisplay([](const std::string&, const std::string& text) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    std::exit(1);
  });
  form1.show();
  if (!QTest::qWaitForWindowExposed(&form1)) return 1;

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form1, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form1, &drop);
  kantelo::PlaylistWindow& playlist = form1.playlistWindow();
  if (!QTest::qWaitFor([&] { return playlist.isVisible() && !playlist.playlist().empty(); }, 5000)) {
    std::fprintf(stderr, "the playlist did not open\n");
    return 1;
  }
  playlist.move(form1.frameGeometry().topRight() + QPoint(8, 0));
  playlist.play(std::atoi(argv[2]));
  playlist.findChild<QPushButton*>("playlistVoices")->click();
  kantelo::VoiceView& voices = form1.voiceView();
  if (!QTest::qWaitForWindowExposed(&playlist) || !QTest::qWaitForWindowExposed(&voices)) return 1;
  // A second and a half into the song, two voices muted, so the picture shows both.
  QTest::qWait(1200);
  voices.voiceClicked(6, false);
  voices.voiceClicked(7, false);
  QTest::qWait(300);
  if (!voices.grab().save(QString::fromLocal8Bit(argv[4]))) return 1;
  return playlist.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
