#include "terminal.h"

#include <csignal>
#include <cstdlib>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace kantelo::cli {

namespace {

volatile std::sig_atomic_t gStop = 0;

extern "C" void onStopSignal(int signal) {
  gStop = signal;
}

#ifndef _WIN32
// The settings to put back, kept where a signal handler or exit can reach them.
termios gSaved{};
volatile std::sig_atomic_t gRaw = 0;

void restoreTerminal() {
  if (gRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    gRaw = 0;
  }
}
#endif

}  // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

// The signals that end play: each one ends its loop, so the terminal is put back on the way out.
#ifdef _WIN32
constexpr int kStopSignals[] = {SIGINT, SIGTERM};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif

RawKeys::RawKeys() {
  gStop = 0;
  for (int signal : kStopSignals) std::signal(signal, onStopSignal);
  if (!isTerminal(stdin)) return;
#ifdef _WIN32
  active_ = true;  // _kbhit and _getch read the console's keys unechoed as they are
#else
  // A job in the background leaves the terminal alone: changing it would stop the job (SIGTTOU).
  if (tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
  if (tcgetattr(STDIN_FILENO, &gSaved) != 0) return;
  termios raw = gSaved;
  // Keys one at a time, unechoed; ISIG stays on, so Ctrl-C still raises SIGINT.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  gRaw = 1;
  static const bool atExit = (std::atexit(restoreTerminal), true);
  (void)atExit;
  active_ = true;
#endif
}

RawKeys::~RawKeys() {
#ifndef _WIN32
  restoreTerminal();
#endif
  for (int signal : kStopSignals) std::signal(signal, SIG_DFL);
}

std::optional<char> RawKeys::key() {
  if (!active_) return std::nullopt;
#ifdef _WIN32
  if (!_kbhit()) return std::nullopt;
  return static_cast<char>(_getch());
#else
  char c = 0;
  if (read(STDIN_FILENO, &c, 1) == 1) return c;
  return std::nullopt;
#endif
}

int RawKeys::stopRequested() {
  return gStop;
}

void printTime(std::FILE* out, double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
  std::fprintf(out, "%ld:%02ld", whole / 60, whole % 60);
}

}  // namespace kantelo::cli
