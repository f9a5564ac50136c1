#pragma once
// A repeating timer whose enabled flag and period are held apart, as the port monitor needs: it
// fires only while enabled with a period above 0, and disabling it keeps the period, so enabling
// it again resumes at the period last set.

#include <QObject>
#include <QTimer>

namespace kantelo {

class IntervalTimer : public QObject {
  Q_OBJECT

 public:
  explicit IntervalTimer(const QString& name, QObject* parent);

  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  // Milliseconds; 0 means it does not fire.
  void setPeriod(int ms);
  int period() const { return timer_.interval(); }
  // Whether ticks are coming.
  bool isActive() const { return timer_.isActive(); }

 signals:
  void timeout();

 private:
  void apply();

  QTimer timer_;
  bool enabled_ = true;
};

}  // namespace kantelo
