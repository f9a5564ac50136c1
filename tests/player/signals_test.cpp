// A program that has bound the real-time virtual APU, its sound device open, still ends on SIGINT
// and SIGTERM: no library takes the program's signals.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "port/dynamic_port_library.h"
#include "support/shared_data.h"

namespace kantelo::player {
namespace {

// The child binds the library, resets the APU (which opens the sound) and polls port 0 until it
// is ended; the parent waits until it sees the boot ROM's answer, then sends the signal.
TEST(Signals, EndTheProgramOnceTheVirtualApuIsBound) {
  const std::string library = (kantelo::testing::binDir() / "libAPU_DLL.so").string();
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      DynamicPortLibrary port(library);
      port.ResetAPU();
      bool told = false;
      for (;;) {
        if (!told && port.ReadSPC700(0) == 0xAA) {
          told = write(ready[1], "r", 1) == 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child never saw the APU answer";
    close(ready[0]);
    ASSERT_EQ(kill(child, signal), 0);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 10000 && ended == 0; waited += 10) {
      ended = waitpid(child, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "still running 10 s after the signal";
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

}  // namespace
}  // namespace kantelo::player

#endif
