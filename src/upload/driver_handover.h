#pragma once
// The driver panel as the load reaches it: the load stops the panel's status poll before it
// touches the APU and, for the games that run the driver, probes the driver and shows the panel
// after the song has started.

namespace kantelo {

class DriverHandover {
 public:
  virtual ~DriverHandover() = default;
  virtual void stopDriverPoll() = 0;
  // The driver channel's polarity probe; it ends by starting the status poll.
  virtual void checkStateType() = 0;
  virtual void setDriverPanelVisible(bool visible) = 0;
};

// Where no driver panel exists (the command line, the recorder): every step is skipped.
class NoDriverPanel final : public DriverHandover {
 public:
  void stopDriverPoll() override {}
  void checkStateType() override {}
  void setDriverPanelVisible(bool) override {}
};

}  // namespace kantelo
