#include "tools/soak_check.h"

#include "base/text_format.h"
#include "port/ipl_protocol.h"
#include "port/ipl_transfer.h"

namespace kantelo {

namespace {

constexpr int kIplReady = ipl::kReadyPort0;

// Clears the running flag however the check ends, a port failure included.
struct RunningFlag {
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  bool& flag_;
};

}  // namespace

void SoakCheck::run(SoakCheckHost& host, std::int32_t& transferCounter) {
  RunningFlag running(running_);
  stopRequested_ = false;
  double start = clock_.now();
  while (static_cast<float>(clock_.now() - start) <= kSeconds) {
    if (port_.ReadSPC700(0) == kIplReady) {
      ++transferCounter;
    } else {
      port_.ResetAPU();
      // The boot ROM clears its page before it shows $AA, a millisecond and more: a pass read
      // meanwhile would reset it again, and a host quicker than that would never see the $AA. The
      // two minutes start once it shows (or after the load's bound, when it does not).
      awaitPortFor(port_, clock_, 0, kIplReady, kLoadWaitSeconds);
      start = clock_.now();
    }
    host.setStatusText(singleText(kSeconds - static_cast<float>(clock_.now() - start)) + "  seconds to go.");
    host.yield();
    if (stopRequested_) {
      host.setStatusText("Parallel port check stopped.");
      return;
    }
  }
  host.hideSoakButtons();
  host.setStatusText("Parallel port Initialized.");
}

}  // namespace kantelo
