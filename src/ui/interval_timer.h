#pragma once
// A repeating timer whose period 0 means idle, as the port monitor's scroll bar has it (a QTimer
// at 0 would fire on every pass of the event loop).

#include <QObject>
#include <QTimer>

namespace kantelo {

class IntervalTimer : public QObject {
  Q_OBJECT

 public:
  explicit IntervalTimer(const QString& name, QObject* parent);

  // Milliseconds; 0 means it does not fire.
  void setPeriod(int ms);
  int period() const { return timer_.interval(); }
  // Whether ticks are coming.
  bool isActive() const { return timer_.isActive(); }

 signals:
  void timeout();

 private:
  QTimer timer_;
};

}  // namespace kantelo
