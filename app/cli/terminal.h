#pragma once
// What the command line needs of a terminal: whether a stream is one, and the keys of play read
// one at a time without echo, with the terminal's own settings back on every way out.

#include <cstdio>
#include <optional>

namespace kantelo::cli {

bool isTerminal(std::FILE* stream);

// While it lives, standard input gives each key as it is pressed, unechoed (only when it is a
// terminal: otherwise nothing changes and key() gives nothing). The settings come back when it
// goes, and also when the program ends by exit or by SIGINT, SIGTERM, SIGHUP or SIGQUIT: those set
// stopRequested() instead of ending the program at once, so the caller's loop ends and unwinds.
class RawKeys {
 public:
  RawKeys();
  ~RawKeys();
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

  bool active() const { return active_; }
  // The next key pressed, if any, without waiting.
  std::optional<char> key();
  // One of those signals has come (its number, else 0).
  static int stopRequested();

 private:
  bool active_ = false;
};

// "m:ss".
void printTime(std::FILE* out, double seconds);

}  // namespace kantelo::cli
