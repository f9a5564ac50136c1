/*
 * Runs a port script in two passes over one copy of the box's text, stepping seven characters at a
 * time. The first pass only checks the colons; the second writes to ports or waits on them, line
 * by line, with the current line selected. A failure in the second pass ends the run, but writes
 * already made stay in effect.
 */
#include "tools/port_script.h"

#include <cstdint>
#include <optional>

#include "tools/hex_digit.h"

namespace kantelo {

namespace {

constexpr int kLineLength = 7;  // five visible characters and CR LF
const std::string kStart = "START";

// A start at or past the end gives an empty string, where substr would throw for one beyond it;
// near the end the result is shorter than length.
std::string mid(const std::string& text, int start, int length) {
  if (start >= static_cast<int>(text.size())) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

// The line position is a signed 16-bit figure: a script that would move it past 32767 fails.
bool advance(int& p) {
  // Position 32767, reached after 4681 steps of 7, is still accepted; the next step fails.
  if (p + kLineLength > INT16_MAX) return false;
  p += kLineLength;
  return true;
}

// Past the end of a short line there is no character.
char at(const std::string& line, std::size_t i) {
  return i < line.size() ? line[i] : '\0';
}

std::optional<int> portDigit(const std::string& line) {
  const char c = at(line, 1);
  if (c < '0' || c > '9') return std::nullopt;
  return c - '0';
}

// "W1:1F" gives 1 * 16 + 15 = 31.
std::optional<int> hexValue(const std::string& line) {
  auto hi = hexDigitValue(at(line, 3));
  auto lo = hexDigitValue(at(line, 4));
  if (!hi || !lo) return std::nullopt;
  return *hi * 16 + *lo;
}

}  // namespace

ScriptResult PortScriptRunner::run(ScriptBox& box) {
  const std::string text = box.text();
  const int end = static_cast<int>(text.size());
  if (text.size() < kStart.size() || text.compare(text.size() - kStart.size(), kStart.size(), kStart) != 0)
    return ScriptResult::NotRun;

  // Check pass: every line up to the first "START" must have its ":" before anything is sent.
  for (int p = 0; mid(text, p, 5) != kStart;) {
    box.select(p, kLineLength);
    if (at(mid(text, p, kLineLength), 2) != ':') {
      box.select(end, 0);
      return ScriptResult::Rejected;
    }
    if (!advance(p)) return ScriptResult::Failed;
  }

  // R and W set both; P waits on a new port for the remembered value, and Q repeats the wait with
  // both. Until then they are 0.
  int iLastPort = 0;
  int iLastValue = 0;
  for (int p = 0;;) {
    const std::string line = mid(text, p, kLineLength);
    // The whole line is compared, so a "START" followed by CR LF is stepped over like any line
    // with an unknown letter.
    if (line == kStart) {
      box.select(end, 0);
      return ScriptResult::Completed;
    }
    box.select(p, kLineLength);
    const char letter = at(line, 0);
    if (letter == 'R' || letter == 'W') {
      auto port = portDigit(line);
      auto value = hexValue(line);
      if (!port || !value) return ScriptResult::Failed;
      if (letter == 'W') {
        port_.WriteSPC700(*port, *value);
      } else if (!waitFor(box, *port, *value)) {
        return ScriptResult::Failed;
      }
      iLastPort = *port;
      iLastValue = *value;
    } else if (letter == 'P') {
      auto port = portDigit(line);
      if (!port || !waitFor(box, *port, iLastValue)) return ScriptResult::Failed;
      iLastPort = *port;
    } else if (letter == 'Q') {
      if (!waitFor(box, iLastPort, iLastValue)) return ScriptResult::Failed;
    }
    if (!advance(p)) return ScriptResult::Failed;
  }
}

bool PortScriptRunner::waitFor(ScriptBox& box, int port, int value) {
  const double start = clock_.now();
  double lastPoll = start;
  // The port is read before the clock, so a value already there succeeds at once. Esc is asked for
  // at most every 0.05 s, the port on each pass.
  while (port_.ReadSPC700(port) != value) {
    const double now = clock_.now();
    if (now - start > kWaitSeconds) return false;
    if (now - lastPoll >= kCancelPollSeconds) {
      lastPoll = now;
      if (box.cancelRequested()) return false;
    }
  }
  return true;
}

}  // namespace kantelo
