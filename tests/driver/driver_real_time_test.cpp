// The panel against the driver model on the real-time virtual APU, the program's default backend:
// wall time, port calls that cost the APU almost nothing, and APU time kept either by the pacing
// thread (no sound device) or by an audio device pulling 16 ms of sound at a time; and both again
// on the board model, each call costing a parallel-port board's time, where the model is loaded
// twice so that the second load hands the running driver back to the boot ROM. Whatever the
// timing, every command the panel sends must reach the driver, in order, with its own parameters.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/clock.h"
#include "driver/panel_logic.h"
#include "driver_model.h"
#include "player/backends/real_time_apu.h"
#include "test_view.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"
#include "upload/load_fixture.h"

namespace kantelo {
namespace {

using test::LoggedCommand;
using Log = std::vector<LoggedCommand>;

enum class Timing { PacingThread, AudioPull, BoardPacing, BoardAudioPull };

// Pulls 512 frames every 16 ms, as the sound device does.
class AudioPuller {
 public:
  explicit AudioPuller(player::RealTimeApu& apu)
      : thread_([this, &apu] {
          std::vector<std::int16_t> buffer(2 * 512);
          auto next = std::chrono::steady_clock::now();
          while (!stop_) {
            apu.render(buffer.data(), 512);
            next += std::chrono::milliseconds(16);
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~AudioPuller() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The main window as the load sees it, with the panel behind its driver calls.
class PanelHost final : public HeadlessHost {
 public:
  PanelHost(PanelLogic& logic, test::TestView& view) : logic_(logic), view_(view) {}
  void stopDriverPoll() override { logic_.channel().stopPoll(); }
  void checkStateType() override { logic_.channel().checkStateType(); }
  void setDriverPanelVisible(bool visible) override {
    HeadlessHost::setDriverPanelVisible(visible);
    view_.visible = visible;
  }

 private:
  PanelLogic& logic_;
  test::TestView& view_;
};

struct RealTimeDriverTest : ::testing::TestWithParam<Timing> {
  SteadyClock clock;
  player::RealTimeApu apu{clock};
  std::optional<AudioPuller> audio;
  test::TestView view;
  PanelLogic logic{apu, clock, view, [this] { return host.gameTag(); }};
  PanelHost host{logic, view};
  MainState state;
  Loader loader{apu, host, host, state, clock};
  kantelo::testing::TempDir dir;

  void SetUp() override {
    const bool board = GetParam() == Timing::BoardPacing || GetParam() == Timing::BoardAudioPull;
    if (board) apu.setBoard(player::BoardCosts::parallelPort());
    if (GetParam() == Timing::PacingThread || GetParam() == Timing::BoardPacing) {
      apu.startPacing(std::chrono::milliseconds(1));
    } else {
      audio.emplace(apu);
    }
    test::driverModelFile().write(dir / "model.spc");
    for (int load = 0; load < (board ? 2 : 1); ++load) {
      loader.LoadAPU((dir / "model.spc").string());
      ASSERT_TRUE(host.messages.empty()) << host.messages.front().text;
      ASSERT_TRUE(view.visible);
    }
  }
  void TearDown() override {
    audio.reset();
    apu.stopPacing();
  }

  int count() {
    return apu.withApu([](emu::Apu& a) { return test::driverModelCount(a); });
  }
  // What the driver took while f ran, once it has taken `expected` commands or a generous bound
  // has passed (the model's log holds the last 64).
  template <class F>
  Log sentBy(std::size_t expected, F f) {
    const int before = count();
    f();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (static_cast<std::size_t>((count() - before + 256) % 256) < expected &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Anything more that was going to arrive has arrived after another few pulls.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return apu.withApu([&](emu::Apu& a) {
      const Log all = test::driverModelLog(a);
      const auto taken = static_cast<std::size_t>((test::driverModelCount(a) - before + 256) % 256);
      return Log(all.end() - static_cast<std::ptrdiff_t>(std::min(taken, all.size())), all.end());
    });
  }
  static LoggedCommand logged(const DriverFrame& f) {
    return {f.command, f.p1 & 0xFF, f.p2 & 0xFF, f.p3 & 0xFF};
  }
  static LoggedCommand command(Setting s, int value) {
    const int part = isBand(s) ? static_cast<int>(s) - static_cast<int>(Setting::Band0) : 0;
    return logged(kSettings[index(s)].frame(part, value));
  }
};

TEST_P(RealTimeDriverTest, PlayAndResetReachTheDriverWhole) {
  Log play{logged(frames::kPlay)};
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    const auto s = static_cast<Setting>(i);
    play.push_back(command(s, logic.value(s)));
  }
  ASSERT_EQ(play.size(), 16u);
  EXPECT_EQ(sentBy(play.size(), [&] { logic.clickPlay(); }), play);
  EXPECT_EQ(view.status, "");

  // Every setting away from its reset value, each sent alone, then Reset brings them all back.
  const std::pair<Setting, int> away[] = {{Setting::Volume, -10}, {bandSetting(0), -1}, {bandSetting(4), -15},
                                          {bandSetting(8), 0},    {Setting::Output, 0}, {Setting::Pitch, 0},
                                          {Setting::Trans, 15},   {Setting::Pan, -63},  {Setting::Effect, 1}};
  Log changes, reset;
  for (auto [s, v] : away) {
    changes.push_back(command(s, v));
    reset.push_back(command(s, kSettings[index(s)].initial));
  }
  EXPECT_EQ(sentBy(changes.size(),
                   [&] {
                     for (auto [s, v] : away) {
                       if (s == Setting::Output || s == Setting::Effect) {
                         logic.clickOption(s, v);
                       } else {
                         logic.setSetting(s, v);
                       }
                     }
                   }),
            changes);
  EXPECT_EQ(sentBy(reset.size(), [&] { logic.clickReset(); }), reset);
  EXPECT_EQ(view.status, "");
}

TEST_P(RealTimeDriverTest, AFastDragOfEachSliderArrivesStepByStep) {
  std::vector<Setting> sliders{Setting::Volume, Setting::Pitch, Setting::Trans, Setting::Pan};
  for (int b = 0; b < kBandCount; ++b) sliders.push_back(bandSetting(b));
  for (Setting s : sliders) {
    SCOPED_TRACE(::testing::Message() << "setting " << index(s));
    const SettingRange& range = kSettings[index(s)];
    // To the top, one step per change, then back down in steps of five: a drag and page clicks.
    for (auto [to, step] : {std::pair{range.minimum, -1}, {range.maximum, 5}}) {
      Log expected;
      std::vector<int> values;
      for (int v = logic.value(s) + step; step < 0 ? v >= to : v <= to; v += step) values.push_back(v);
      if (logic.value(s) == to) continue;
      if (values.empty() || values.back() != to) values.push_back(to);
      for (int v : values) expected.push_back(command(s, v));
      ASSERT_LE(expected.size(), 64u);
      EXPECT_EQ(sentBy(expected.size(),
                       [&] {
                         for (int v : values) logic.setSetting(s, v);
                       }),
                expected);
    }
  }
  EXPECT_EQ(view.status, "");
}

// Stop, Pause and the poll's status command follow each other without a wait in between.
TEST_P(RealTimeDriverTest, UnwaitedButtonsAndThePollArriveInOrder) {
  const Log expected{logged(frames::kStop),
                     {frames::kPause, 18, 191, 1},
                     {frames::kResume, 18, 191, 1},
                     logged(frames::fastForward(true)),
                     logged(frames::fastForward(false)),
                     command(Setting::Volume, 0),
                     {kStatusCommand, 3, 4, 5}};
  EXPECT_EQ(sentBy(expected.size(),
                   [&] {
                     logic.clickStop();
                     logic.clickPause();
                     logic.clickPause();
                     logic.pressFastForward();
                     logic.releaseFastForward();
                     logic.setSetting(Setting::Volume, 0);
                     logic.channel().pollTick();
                   }),
            expected);
  EXPECT_EQ(view.pattern, "Pattern #: 7");
  EXPECT_EQ(view.status, "");
}

std::string timingName(const ::testing::TestParamInfo<Timing>& info) {
  static const char* const kNames[] = {"PacingThread", "AudioPull", "BoardPacing", "BoardAudioPull"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Timings, RealTimeDriverTest,
                         ::testing::Values(Timing::PacingThread, Timing::AudioPull, Timing::BoardPacing,
                                           Timing::BoardAudioPull),
                         timingName);

}  // namespace
}  // namespace kantelo
