#pragma once
// Port scripts: lines of five visible characters ("W1:01", "R0:AA") each ended by CR LF, run when
// the text of the script box comes to end in "START". A run never yields; its waits poll a port
// back to back, and each wait gives up after kWaitSeconds or when the box reports Esc.

#include <string>

#include "base/clock.h"
#include "port/port_library.h"

namespace kantelo {

// What a run needs of the script box.
class ScriptBox {
 public:
  virtual ~ScriptBox() = default;
  // The whole text, every line ended by CR LF.
  virtual std::string text() const = 0;
  // Selects `length` characters from `start`, clipped to the text; a length of 0 places the caret.
  virtual void select(int start, int length) = 0;
  // Polled during a wait; true abandons it. It must not process events.
  virtual bool cancelRequested() = 0;
};

enum class ScriptResult {
  NotRun,     // the text does not end in "START"
  Rejected,   // a line without ":" as its third character; nothing was sent
  Completed,  // every line ran; the caret is at the end
  Failed,     // a bad port or value, an abandoned or expired wait, or no final marker; that line
              // stays selected
};

class PortScriptRunner {
 public:
  static constexpr double kWaitSeconds = 10.0;
  static constexpr double kCancelPollSeconds = 0.05;

  PortScriptRunner(ApuPortLibrary& port, Clock& clock) : port_(port), clock_(clock) {}

  ScriptResult run(ScriptBox& box);

 private:
  bool waitFor(ScriptBox& box, int port, int value);

  ApuPortLibrary& port_;
  Clock& clock_;
};

}  // namespace kantelo
