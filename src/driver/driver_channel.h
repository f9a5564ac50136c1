#pragma once
// DriverChannel: the PC in the SNES CPU's place in front of the Tales of Phantasia / Star Ocean sound
// driver. A command is three parameter bytes in ports 1-3 and a 7-bit number in port 0 whose bit 7
// marks it as new; the driver acknowledges by changing bit 7 of its output port 0. The channel also
// runs the driver's status poll (command 26: pattern, TACT position, loop count on ports 1-3).

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "port/port_library.h"

namespace kantelo {

// An acknowledge that did not come within kAckBoundSeconds. The panel ends the command sequence
// it was waiting in and shows the description.
inline constexpr std::int32_t kErrDriverNoAnswer = -2000001;
inline constexpr double kAckBoundSeconds = 0.5;
// The probe gives the driver this long to take its command.
inline constexpr double kProbeSeconds = 0.25;
inline constexpr std::uint8_t kStatusCommand = 26;

// Where the status poll shows its results: the panel's status display.
class DriverDisplay {
 public:
  virtual ~DriverDisplay() = default;
  // The poll reads nothing while the panel is hidden.
  virtual bool panelVisible() const = 0;
  virtual void setPatternText(const std::string& text) = 0;  // lblPattern
  virtual void selectTact(int index) = 0;                    // optTACT(index), 0-10
  virtual void setLoopText(const std::string& text) = 0;     // lblLoop
  // A short line about the driver's health ("" when there is nothing to say).
  virtual void setStatus(const std::string& text) = 0;
  // The poll timer (Timer1) runs exactly while this says so.
  virtual void setPollRunning(bool running) = 0;
};

// The channel's state; all zero when the panel is created, never reset while it exists, so it
// carries over from one song to the next.
struct DriverChannelState {
  std::uint8_t bLastPort0 = 0;    // output port 0 as the probe read it before its command
  std::uint8_t bStateType = 0;    // 1: send bit 7 equal to output port 0's; 0: the opposite
  std::int16_t iCmdToggle = 0;    // 0 or -1, flipped after each command whose answer is awaited
  std::int16_t iAckToggle = 0;    // iCmdToggle when the last wait decided to wait
  std::uint8_t bLastCommand = 0;  // the last number given to sendCommand
  bool pollRunning = false;
};

class DriverChannel {
 public:
  DriverChannel(ApuPortLibrary& port, Clock& clock, DriverDisplay& display);

  // Writes port 0 with bCommand (0-127) and the toggle bit the polarity calls for. The caller has
  // written ports 1-3. Does not flip, and does not wait for this command's acknowledge; it does
  // wait for the previous command's (see awaitPrevious).
  void sendCommand(std::uint8_t bCommand);
  // The polarity probe: sends command 26 with the toggle opposite to output port 0, gives the
  // driver kProbeSeconds (busy, on the clock), sets bStateType from whether it answered, and starts
  // the status poll.
  void checkStateType();
  // Waits until bit 7 of output port 0 differs from bit 7 of portstate, leaving the value seen in
  // portstate, unless no flipped command is outstanding. Seeing the boot ROM's $AA/$BB stops the
  // poll and ends the wait. Throws KanteloError(kErrDriverNoAnswer) when kAckBoundSeconds pass.
  void WaitforStatechange(std::uint8_t& portstate);
  // Flips iCmdToggle: the next wait waits for the command just sent.
  void flipToggle() { s_.iCmdToggle = static_cast<std::int16_t>(~s_.iCmdToggle); }

  // One tick of the status poll (Timer1, every 25 ms). Each step is tried on its own; a failing
  // step is skipped.
  void pollTick();
  void stopPoll() { setPoll(false); }
  bool pollRunning() const { return s_.pollRunning; }

  // Output port 0 as a byte. A read that shows the last command's acknowledge is noted.
  std::uint8_t readPort0();
  // Writes ports 1, 2 and 3 in that order, each as its low 8 bits, once the previous command has
  // been acknowledged (awaitPrevious).
  void writeParameters(int p1, int p2, int p3);
  // The driver sees a command only when bit 7 of port 0 differs from the last one it took, and it
  // takes the parameters when it sees port 0: a command written before the previous one is
  // acknowledged would reuse its toggle and be lost, and new parameters could reach the previous
  // command. So every command first waits, up to kAckBoundSeconds, until output port 0 has changed
  // bit 7 since the previous command went out; the boot ROM's $AA/$BB ends that wait and stops the
  // poll. A driver that lets the bound pass gets a status line, and later commands go out without
  // waiting until it answers again (or the next probe).
  void awaitPrevious();
  // True while the last command sent has not been seen acknowledged.
  bool previousUnanswered() const { return unanswered_; }

  DriverChannelState& state() { return s_; }
  const DriverChannelState& state() const { return s_; }

 private:
  std::uint8_t readPort(int port);
  void setPoll(bool running);
  // Throws when the acknowledge bound has passed since start.
  void checkBound(double start);

  ApuPortLibrary& port_;
  Clock& clock_;
  DriverDisplay& display_;
  DriverChannelState s_;
  bool unanswered_ = false;    // the last command's acknowledge has not been seen
  std::uint8_t sentOver_ = 0;  // output port 0 as read when that command went out
  bool driverSilent_ = false;  // an awaitPrevious ran into its bound
};

}  // namespace kantelo
