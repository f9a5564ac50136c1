// Every test program runs in the same quiet environment, whatever started it: no display, no sound
// device, and HOME/XDG_RUNTIME_DIR inside the build so Qt and SDL write nothing outside it.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string home = KANTELO_TEST_HOME;
    const std::string runtime = home + "/xdg";
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    chmod(runtime.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
};

const TestEnvironment environment;

}  // namespace
