// The driver panel's life cycle and its place beside the main window, without a toolkit.

#include "control/driver_panel.h"

#include <gtest/gtest.h>

#include "support/fake_port.h"
#include "support/ignored_controls.h"

namespace kantelo {
namespace {

// The expected positions leave a gap of 8. On the right, 10 + 600 + 8 = 618, and the panel ends at
// 1068, inside 1280. From 820 the right side would end at 1728, so the left gives 820 - 8 - 450 =
// 362. The third window has room at neither side and gets 10 + 350 + 8 = 368; the fourth would end
// at 1278 below, past 1000, so it gets 600 - 8 - 320 = 272.
TEST(PlaceBeside, RightElseLeftElseBelowElseAboveAndAlwaysInTheRoom) {
  const ScreenRect room{0, 0, 1280, 1000};
  struct Case {
    ScreenRect window;
    ScreenRect placed;
  };
  const Case cases[] = {
      {{10, 10, 600, 350}, {618, 10, 450, 320}},     // right
      {{820, 10, 450, 350}, {362, 10, 450, 320}},    // left
      {{300, 10, 700, 350}, {300, 368, 450, 320}},   // below
      {{300, 600, 700, 350}, {300, 272, 450, 320}},  // above
  };
  for (const Case& c : cases) {
    const ScreenRect at = placeBeside(c.window, 450, 320, room);
    EXPECT_EQ(std::tie(at.x, at.y, at.width, at.height),
              std::tie(c.placed.x, c.placed.y, c.placed.width, c.placed.height))
        << c.window.x << "," << c.window.y;
  }
  // A screen too small for any side: in the room, covering as little of the window as it can.
  const ScreenRect small{0, 0, 800, 600};
  // Pushed up from 508 to 280, the panel covers 450 x 220 of the window; moved in from either side
  // it would cover 350 x 320, which is more. Above, pushed down to 0, covers as much as below, so
  // the expected 280 also settles that tie.
  const ScreenRect at = placeBeside({100, 100, 600, 400}, 450, 320, small);
  EXPECT_GE(at.x, 0);
  EXPECT_GE(at.y, 0);
  EXPECT_LE(at.x + at.width, 800);
  EXPECT_LE(at.y + at.height, 600);
  EXPECT_EQ(at.y, 280) << "pushed up from below covers least";
}

// The log is the test's own and held by reference, since closing the panel destroys this window
// and the record must outlive it.
class FakePanelWindow final : public PanelWindow, public testing::IgnoredControls<PanelWindowView> {
 public:
  FakePanelWindow(ApuPortLibrary& port, Clock& clock, std::vector<std::string>& log)
      : presenter_(port, clock, *this, [] { return std::string("Star Ocean"); }), log_(log) {}
  PanelPresenter& presenter() override { return presenter_; }
  void show() override { log_.push_back("show"); }
  void hide() override { log_.push_back("hide"); }
  ScreenRect frame() const override { return {0, 0, 450, 320}; }
  void moveTo(int x, int y) override {
    log_.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }

  void setPollTimer(int periodMs) override { log_.push_back("poll " + std::to_string(periodMs)); }
  bool isShown() const override { return false; }
  void showMessage(const std::string&, const std::string&) override {}

 private:
  PanelPresenter presenter_;
  std::vector<std::string>& log_;
};

TEST(DriverPanelLife, CreatedOnFirstUsePlacedOnceHiddenAndGoneWithTheMainWindow) {
  FakePort port;
  FakeClock clock{0.0, 0.001};
  std::vector<std::string> log;
  int made = 0;
  DriverPanel panel(
      [&] {
        ++made;
        return std::make_unique<FakePanelWindow>(port, clock, log);
      },
      [] {
        return DriverPanel::Beside{{10, 10, 600, 350}, {0, 0, 1280, 1000}};
      });
  // Neither call may run the factory: a panel that was never opened has nothing to stop or hide.
  panel.stopDriverPoll();
  panel.setDriverPanelVisible(false);
  EXPECT_EQ(panel.window(), nullptr) << "nothing to stop or hide before its first use";
  panel.setDriverPanelVisible(true);
  panel.setDriverPanelVisible(false);
  panel.setDriverPanelVisible(true);
  // The second show has no move before it, so a panel the user has dragged elsewhere stays there.
  EXPECT_EQ(log, (std::vector<std::string>{"move 618,10", "show", "hide", "show"}));
  panel.closeDriverPanel();
  EXPECT_EQ(panel.window(), nullptr);
  panel.setDriverPanelVisible(true);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(log.back(), "show");
  EXPECT_EQ(log[log.size() - 2], "move 618,10") << "placed again after it was closed";
}

}  // namespace
}  // namespace kantelo
