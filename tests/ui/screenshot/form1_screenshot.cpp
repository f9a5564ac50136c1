// Takes the README's picture of the main window: the program as it starts (the port library bound
// by name, in real time), a corpus file dropped on it, and the window grabbed once the load is done.
// With a third file, the driver control panel is grabbed into it as well, shown beside the window.
// Usage: kantelo_screenshot SPC_FILE PNG_FILE [PANEL_PNG_FILE] (run on a display, e.g. under
// xvfb-run).

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QUrl>
#include <cstdio>

#include "base/clock.h"
#include "port/dynamic_port_library.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s SPC_FILE PNG_FILE [PANEL_PNG_FILE]\n", argv[0]);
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
  if (!QTest::qWaitForWindowExposed(&form1)) {
    std::fprintf(stderr, "the window was not exposed\n");
    return 1;
  }
  form1.activateWindow();  // no window manager under Xvfb

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form1, &enter);  // a drop is delivered where the drag entered
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form1, &drop);
  auto* progress = form1.findChild<QProgressBar*>("apuLoad");
  if (!QTest::qWaitFor(
          [&] { return progress->value() == 65280 && form1.findChild<QWidget*>("cmdLoadAPU")->isEnabled(); },
          20000)) {
    std::fprintf(stderr, "the load did not finish: progress %d\n", progress->value());
    return 1;
  }
  QTest::qWait(300);  // a few meter ticks, so the rate box shows the bytes of the upload
  if (!form1.grab().save(QString::fromLocal8Bit(argv[2]))) return 1;
  if (argc == 3) return 0;
  form1.setDriverPanelVisible(true);
  QWidget* panel = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmToP") panel = w;
  if (!panel || !QTest::qWaitForWindowExposed(panel)) {
    std::fprintf(stderr, "the driver panel was not shown\n");
    return 1;
  }
  QTest::qWait(100);
  return panel->grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
