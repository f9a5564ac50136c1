// kantelo, the desktop program: the main window on the port library APU_DLL, which is bound at its
// first use (the virtual APU built beside this program, unless another library of that name is
// found first). It takes no arguments of its own and keeps nothing between runs.

#include <QApplication>

#include "base/clock.h"
#include "port/dynamic_port_library.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kantelo::SteadyClock clock;
  kantelo::DynamicPortLibrary port;
  kantelo::Form1 form1(port, clock);
  form1.setAudioNoticeSource([&port] { return port.audioNotice(); });
  // The faster upload for the port library at hand, by a few timed calls before each load.
  form1.state().uploadMode = kantelo::UploadMode::Auto;
  form1.show();
  return QApplication::exec();
}
