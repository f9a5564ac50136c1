#include "driver/driver_channel.h"

#include <exception>

#include "port/ipl_protocol.h"

namespace kantelo {

namespace {

constexpr std::uint8_t kToggle = 0x80;

// Runs one step of the poll; its failure must not keep the next step from running.
template <typename Step>
void tryStep(Step step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

DriverChannel::DriverChannel(ApuPortLibrary& port, Clock& clock, DriverDisplay& display)
    : port_(port), clock_(clock), display_(display) {}

std::uint8_t DriverChannel::readPort(int port) {
  return static_cast<std::uint8_t>(port_.ReadSPC700(port) & 0xFF);
}

std::uint8_t DriverChannel::readPort0() {
  const std::uint8_t value = readPort(0);
  if (unanswered_ && ((value ^ sentOver_) & kToggle)) {
    unanswered_ = false;
    driverSilent_ = false;
  }
  return value;
}

void DriverChannel::awaitPrevious() {
  if (!unanswered_ || driverSilent_) return;
  const double start = clock_.now();
  for (;;) {
    const std::uint8_t value = readPort0();
    if (!unanswered_) return;
    if (value == ipl::kReadyPort0 && readPort(1) == ipl::kReadyPort1) {
      unanswered_ = false;
      stopPoll();
      return;
    }
    if (clock_.now() - start > kAckBoundSeconds) {
      driverSilent_ = true;
      display_.setStatus("No answer to command " + std::to_string(s_.bLastCommand));
      return;
    }
  }
}

void DriverChannel::writeParameters(int p1, int p2, int p3) {
  awaitPrevious();
  port_.WriteSPC700(1, p1 & 0xFF);
  port_.WriteSPC700(2, p2 & 0xFF);
  port_.WriteSPC700(3, p3 & 0xFF);
}

void DriverChannel::setPoll(bool running) {
  s_.pollRunning = running;
  display_.setPollRunning(running);
}

void DriverChannel::sendCommand(std::uint8_t bCommand) {
  awaitPrevious();
  s_.bLastCommand = bCommand;
  const std::uint8_t read = readPort0();
  const bool bit7Read = (read & kToggle) != 0;
  // State type 1 sends the toggle equal to the bit read, state type 0 the opposite.
  const bool bit7Sent = s_.bStateType != 0 ? bit7Read : !bit7Read;
  port_.WriteSPC700(0, (bCommand & 0x7F) | (bit7Sent ? kToggle : 0));
  unanswered_ = true;
  sentOver_ = read;
}

void DriverChannel::checkStateType() {
  s_.bLastPort0 = readPort(0);
  writeParameters(0, 0, 0);
  port_.WriteSPC700(0, kStatusCommand | ((s_.bLastPort0 & kToggle) ^ kToggle));
  const double sent = clock_.now();
  while (clock_.now() - sent <= kProbeSeconds) {
  }
  // A driver that took the probe has changed its port 0; one that did not expects the toggle the
  // other way round.
  s_.bStateType = readPort(0) == s_.bLastPort0 ? 1 : 0;
  // Whatever the driver did with the probe, it has had the time for it: the next command waits
  // for nothing.
  unanswered_ = false;
  driverSilent_ = false;
  setPoll(true);
}

void DriverChannel::checkBound(double start) {
  if (clock_.now() - start > kAckBoundSeconds) {
    throw KanteloError(kErrDriverNoAnswer, "No answer to command " + std::to_string(s_.bLastCommand));
  }
}

void DriverChannel::WaitforStatechange(std::uint8_t& portstate) {
  if (s_.iCmdToggle == s_.iAckToggle) return;
  s_.iAckToggle = s_.iCmdToggle;
  const double start = clock_.now();
  if (portstate & kToggle) {
    for (;;) {
      portstate = readPort0();
      if (!(portstate & kToggle)) return;
      if (portstate == ipl::kReadyPort0 && readPort(1) == ipl::kReadyPort1) {
        stopPoll();
        return;
      }
      checkBound(start);
    }
  }
  // $AA has bit 7 set, so on this side the boot ROM ends the wait like an acknowledge.
  for (;;) {
    portstate = readPort0();
    if (portstate & kToggle) return;
    checkBound(start);
  }
}

void DriverChannel::pollTick() {
  if (!s_.pollRunning || !display_.panelVisible()) return;
  if (s_.bLastCommand != kStatusCommand) {
    std::uint8_t portstate = 0;
    tryStep([&] {
      writeParameters(3, 4, 5);
      portstate = readPort0();
      sendCommand(kStatusCommand);
    });
    flipToggle();
    try {
      WaitforStatechange(portstate);
    } catch (const KanteloError& e) {
      // Later ticks send nothing until another command goes out, so a silent driver costs one
      // bound, not one per tick.
      if (e.number() == kErrDriverNoAnswer) display_.setStatus(e.description());
    } catch (const std::exception&) {
    }
  }
  tryStep([&] { display_.setPatternText("Pattern #: " + std::to_string(readPort(1))); });
  tryStep([&] {
    const int tact = readPort(2);
    if (tact >= 1 && tact <= 11) display_.selectTact(tact - 1);
  });
  tryStep([&] { display_.setLoopText("Loop Count: " + std::to_string(readPort(3))); });
}

}  // namespace kantelo
