#pragma once
// Time is injected: the core asks a Clock for seconds, so tests drive a fake clock and never wait.

#include <chrono>

namespace kantelo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary fixed point, with fractions.
  virtual double now() = 0;
  // Returns once now() has reached t: by reading the clock until it does, unless the clock can
  // be moved on (a test's) or can sleep for the longer part of the wait.
  virtual void waitUntil(double t) {
    while (now() < t) {
    }
  }
};

// Wall time from the steady clock.
class SteadyClock final : public Clock {
 public:
  double now() override;
  // Sleeps through most of a long wait and reads the clock for the rest: a sleep may overrun by
  // a scheduler's tick, a port board's microseconds need the reads.
  void waitUntil(double t) override;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A clock for tests: time moves only when told, or by a fixed step on every read.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start = 0.0, double stepPerRead = 0.0) : t_(start), step_(stepPerRead) {}
  double now() override {
    double v = t_;
    t_ += step_;
    return v;
  }
  // Moves on to t at once: a wait costs the test no time.
  void waitUntil(double t) override {
    if (t_ < t) t_ = t;
  }
  void advance(double seconds) { t_ += seconds; }
  void set(double seconds) { t_ = seconds; }
  void setStepPerRead(double seconds) { step_ = seconds; }

 private:
  double t_;
  double step_;
};

}  // namespace kantelo
