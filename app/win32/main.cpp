// kantelo.exe, the desktop program on Windows: the main window on the port library APU_DLL.DLL,
// bound at its first use (the virtual APU built beside this program, unless another library of
// that name is put there). It takes no arguments of its own and keeps nothing between runs.

#include <windows.h>

#include "base/clock.h"
#include "port/dynamic_port_library.h"
#include "win32/controls.h"
#include "win32/form1_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  kantelo::SteadyClock clock;
  kantelo::DynamicPortLibrary port;
  kantelo::win32::Form1Window form1(port, clock);
  form1.setAudioNoticeSource([&port] { return port.audioNotice(); });
  // The faster upload for the port library at hand, by a few timed calls before each load.
  form1.state().uploadMode = kantelo::UploadMode::Auto;
  form1.quitOnClose(true);
  form1.show(show);
  return kantelo::win32::runMessageLoop();
}
