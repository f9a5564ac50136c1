// Every test program runs in the same quiet environment, whatever started it: no display, no sound
// device, and HOME/XDG_RUNTIME_DIR inside the build so Qt and SDL write nothing outside it.
#include <filesystem>
#include <string>
#include <system_error>

#include "support/platform.h"

namespace {

struct TestEnvironment {
  TestEnvironment() {
    using kantelo::testing::setEnv;
    setEnv("QT_QPA_PLATFORM", "offscreen", false);
    setEnv("SDL_AUDIODRIVER", "dummy", false);
    const std::filesystem::path home = KANTELO_TEST_HOME;
    const std::filesystem::path runtime = home / "xdg";
    std::error_code ec;
    std::filesystem::create_directories(runtime, ec);
    for (const auto& folder : {home, runtime})
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, ec);
    setEnv("HOME", home.string());
    setEnv("XDG_RUNTIME_DIR", runtime.string());
#ifdef _WIN32
    // A test that crashes or misses a file reports it; it never waits on a dialog. Programs the
    // tests start inherit this.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
  }
};

const TestEnvironment environment;

}  // namespace
