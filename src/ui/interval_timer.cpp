/*
 * Forwards a QTimer's ticks as its own signal; setPeriod restarts the count even when given the
 * period already running.
 */
#include "ui/interval_timer.h"

namespace kantelo {

IntervalTimer::IntervalTimer(const QString& name, QObject* parent) : QObject(parent) {
  setObjectName(name);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &IntervalTimer::timeout);
}

void IntervalTimer::setPeriod(int ms) {
  timer_.setInterval(ms);
  if (ms > 0) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

}  // namespace kantelo
