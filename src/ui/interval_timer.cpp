#include "ui/interval_timer.h"

namespace kantelo {

IntervalTimer::IntervalTimer(const QString& name, QObject* parent) : QObject(parent) {
  setObjectName(name);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &IntervalTimer::timeout);
}

void IntervalTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  apply();
}

void IntervalTimer::setPeriod(int ms) {
  timer_.setInterval(ms);
  apply();
}

void IntervalTimer::apply() {
  // A QTimer with interval 0 fires on every pass of the event loop; here 0 means idle.
  if (enabled_ && timer_.interval() > 0) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

}  // namespace kantelo
