#pragma once
// The soak check of the parallel-port link: the APU idling in its boot ROM shows $AA on port 0, and
// the check wants 120 seconds of nothing else. Any other value resets the APU and restarts the
// two minutes. It yields once per pass, so it can be stopped from inside one of its own yields.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "port/port_library.h"

namespace kantelo {

// What the check needs of the main window.
class SoakCheckHost {
 public:
  virtual ~SoakCheckHost() = default;
  virtual void setStatusText(const std::string& text) = 0;  // txtUploadSpeed
  virtual void hideSoakButtons() = 0;                       // cmdHide and Initialize
  virtual void yield() = 0;                                 // process pending events once
};

class SoakCheck {
 public:
  static constexpr float kSeconds = 120.0f;

  SoakCheck(ApuPortLibrary& port, Clock& clock) : port_(port), clock_(clock) {}

  // Runs until 120 s of $AA, or until stop() is called from one of its yields.
  void run(SoakCheckHost& host, std::int32_t& transferCounter);
  // Ends a running check after its current pass; nothing when none runs.
  void stop() { stopRequested_ = true; }
  bool running() const { return running_; }

 private:
  ApuPortLibrary& port_;
  Clock& clock_;
  bool running_ = false;
  bool stopRequested_ = false;
};

}  // namespace kantelo
