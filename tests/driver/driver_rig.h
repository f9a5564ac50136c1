#pragma once
// The panel's logic in front of the driver model, which the real load has put into the virtual APU.
//
// Time is the APU's own: the clock reads the APU's cycle count and lets the APU run a little on each
// read, as wall time would, so the load's and the probe's busy waits give the song time to run. The
// link spends kCyclesPerAccess of APU time on every port read and write, a slow parallel port: the
// panel sends some commands without waiting for their answer, and a driver can only take a command
// whose parameters are still in the ports when it looks.

#include <cstdint>
#include <string>
#include <vector>

#include "driver/panel_logic.h"
#include "driver_model.h"
#include "player/backends/virtual_apu_port.h"
#include "test_view.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"
#include "upload/load_fixture.h"

namespace kantelo::test {

class PacedPort final : public ApuPortLibrary {
 public:
  static constexpr std::uint64_t kCyclesPerAccess = 64;
  explicit PacedPort(player::VirtualApuPort& link) : link_(link) {}

  std::int32_t ReadSPC700(std::int32_t port) override {
    pace();
    return link_.ReadSPC700(port);
  }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    pace();
    link_.WriteSPC700(port, value);
    lastWriteAt = static_cast<double>(link_.apu().cycles());
  }
  void ResetAPU() override { link_.ResetAPU(); }
  void SetPort0(std::int32_t index) override { link_.SetPort0(index); }
  std::int32_t Write16bytes(const Block16& bytes) override { return link_.Write16bytes(bytes); }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    return link_.WriteSPC700_WP0I(port, value);
  }

  // APU cycle count after the latest port write.
  double lastWriteAt = 0;

 private:
  void pace() { link_.apu().run(kCyclesPerAccess - player::VirtualApuPort::kCyclesPerAccess); }
  player::VirtualApuPort& link_;
};

class ApuClock final : public Clock {
 public:
  static constexpr std::uint64_t kCyclesPerRead = 16;
  static constexpr double kCyclesPerSecond = 1024000.0;
  explicit ApuClock(emu::Apu& apu) : apu_(apu) {}
  double now() override {
    apu_.run(kCyclesPerRead);
    return static_cast<double>(apu_.cycles()) / kCyclesPerSecond;
  }
  // The time without letting the APU run.
  double peek() const { return static_cast<double>(apu_.cycles()) / kCyclesPerSecond; }

 private:
  emu::Apu& apu_;
};

// The main window as the load sees it, with the driver panel behind its three driver calls.
class DriverHost final : public HeadlessHost {
 public:
  DriverHost(PanelLogic& logic, TestView& view, ApuClock& clock, PacedPort& port)
      : logic_(logic), view_(view), clock_(clock), port_(port) {}
  void stopDriverPoll() override { logic_.channel().stopPoll(); }
  void checkStateType() override {
    portsWrittenAt = port_.lastWriteAt / ApuClock::kCyclesPerSecond;
    logic_.channel().checkStateType();
  }
  void setDriverPanelVisible(bool visible) override {
    HeadlessHost::setDriverPanelVisible(visible);
    view_.visible = visible;
    panelChangedAt = clock_.peek();
  }
  // The load-control step: locking stops the poll, unlocking leaves it running.
  void enablebuttons(bool enabled) override {
    HeadlessHost::enablebuttons(enabled);
    if (!enabled) logic_.channel().stopPoll();
  }

  double portsWrittenAt = -1;  // the last port write before the probe: the snapshot's port bytes
  double panelChangedAt = -1;

 private:
  PanelLogic& logic_;
  TestView& view_;
  ApuClock& clock_;
  PacedPort& port_;
};

struct DriverRig {
  player::VirtualApuPort link;
  PacedPort port{link};
  ApuClock clock{link.apu()};
  TestView view;
  PanelLogic logic{port, clock, view, [this] { return host.gameTag(); }};
  DriverHost host{logic, view, clock, port};
  MainState state;
  Loader loader{port, host, host, state, clock};
  kantelo::testing::TempDir dir;

  DriverRig() { view.visible = false; }

  // Loads the model's file; no message may come from the load.
  void load(const DriverModelSetup& setup = {}, const std::string& name = "model.spc") {
    driverModelFile(setup).write(dir / name);
    loader.LoadAPU((dir / name).string());
    ASSERT_TRUE(host.messages.empty()) << host.messages.front().text;
  }
  // A millisecond passes without port traffic, as between two of the user's actions: the driver
  // takes the last command sent.
  void settle() { link.apu().run(1024); }
  std::vector<LoggedCommand> log() const { return driverModelLog(link.apu()); }
  // What the model took after the first `from` commands of its log.
  std::vector<LoggedCommand> logFrom(std::size_t from) const {
    const auto all = log();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
};

}  // namespace kantelo::test
