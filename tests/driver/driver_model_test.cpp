// The panel against the driver model in the virtual APU, loaded by the real load: what the driver
// received, in what order, and what the status display showed.

#include <gtest/gtest.h>

#include "driver_rig.h"

namespace kantelo {
namespace {

using test::DriverModelSetup;
using test::DriverRig;
using test::LoggedCommand;

using Log = std::vector<LoggedCommand>;

// The all-zero parameters tell the load's probe apart from the poll's status command, which is
// also 26 but carries 3, 4, 5.
const LoggedCommand kProbe{26, 0, 0, 0};

// Each test starts with the default model loaded, the probe as the log's single entry and state
// type 0. If either check fails in SetUp, the test body does not run.
struct DriverModelTest : ::testing::Test {
  DriverRig rig;
  void SetUp() override {
    rig.load();
    ASSERT_EQ(rig.log(), Log{kProbe}) << "the probe reached the driver";
    ASSERT_EQ(rig.logic.channel().state().bStateType, 0);
  }
  // What the driver took while f ran and right after.
  template <class F>
  Log sentBy(F f) {
    // Some commands are sent without waiting for the driver. Settling first lets it take one left
    // over from earlier, so that it is not counted as sent by f. The count is the log's length, so
    // it holds only while the commands since the load fit in the ring's 64.
    rig.settle();
    const std::size_t before = rig.log().size();
    f();
    rig.settle();
    return rig.logFrom(before);
  }
};

TEST(DriverModelLoad, PanelShowsHalfASecondAfterThePortsWereWritten) {
  struct Case {
    std::string game;
    std::uint8_t inputPort0, outputPort0;
    std::uint8_t stateType;  // the model takes the probe only when its toggle is new to it
  };
  // State type 0, with the probe in the log, is expected where the two port bytes agree, and 1
  // with an empty log where they differ. The rows cover all four combinations.
  for (const Case& c : {Case{"Star Ocean", 0x00, 0x00, 0}, Case{"Tales of Phantasia", 0x80, 0x00, 1},
                        Case{"Star Ocean", 0x00, 0x80, 1}, Case{"Tales of Phantasia", 0x80, 0x80, 0}}) {
    SCOPED_TRACE(c.game + " " + std::to_string(c.inputPort0) + "/" + std::to_string(c.outputPort0));
    DriverRig rig;
    rig.load({.game = c.game, .inputPort0 = c.inputPort0, .outputPort0 = c.outputPort0});
    EXPECT_TRUE(rig.view.visible);
    // The song's 0.25 s, then the probe's.
    const double shownAfter = rig.host.panelChangedAt - rig.host.portsWrittenAt;
    // The upper bound leaves 10 ms, or 10240 APU cycles, for the port accesses at 64 cycles each
    // and the clock reads at 16.
    EXPECT_GT(shownAfter, 0.5);
    EXPECT_LT(shownAfter, 0.51);
    EXPECT_EQ(rig.logic.channel().state().bStateType, c.stateType);
    EXPECT_TRUE(rig.logic.channel().pollRunning()) << "unlocking the controls leaves the poll running";
    EXPECT_EQ(rig.log(), c.stateType == 0 ? Log{kProbe} : Log{});
    // Whichever the polarity, the next command reaches the driver.
    rig.logic.clickStop();
    rig.logic.channel().pollTick();
    rig.settle();
    EXPECT_EQ(rig.log().back(), (LoggedCommand{26, 3, 4, 5}));
    // Counted from the end because the log begins with the probe in only two of the four cases.
    EXPECT_EQ(rig.log()[rig.log().size() - 2], (LoggedCommand{8, 4, 16, 1}));
  }
}

}  // namespace
}  // namespace kantelo

namespace kantelo {
namespace {

TEST_F(DriverModelTest, PlaySendsEverySettingInOrder) {
  // Command 6 comes first, then the fifteen settings: volume, nine bands with twice the band
  // number in p1, output, pitch, trans, pan and effect.
  const Log expected{{6, 0, 0, 142},     {13, 63, 255, 252}, {29, 0, 191, 183},  {29, 2, 191, 183},
                     {29, 4, 191, 183},  {29, 6, 191, 183},  {29, 8, 191, 183},  {29, 10, 191, 183},
                     {29, 12, 191, 183}, {29, 14, 191, 183}, {29, 16, 191, 183}, {11, 2, 1, 2},
                     {16, 63, 255, 64},  {15, 63, 255, 0},   {14, 63, 255, 65},  {25, 116, 1, 2}};
  EXPECT_EQ(sentBy([&] { rig.logic.clickPlay(); }), expected);
  EXPECT_EQ(rig.view.status, "");
  // Again after a change: unchanged settings go out as well, the changed one with its new value.
  rig.logic.setSetting(Setting::Pitch, 63);
  Log again = expected;
  // Entry 12 is pitch, after command 6, volume, nine bands and output; its p3 is twice the value,
  // 63 * 2 = 126. The command setSetting sent by itself is settled before sentBy starts counting.
  again[12] = {16, 63, 255, 126};
  EXPECT_EQ(sentBy([&] { rig.logic.clickPlay(); }), again);
}

TEST_F(DriverModelTest, ResetSendsOnlyWhatDiffersFromTheDefaults) {
  EXPECT_EQ(sentBy([&] { rig.logic.clickReset(); }), Log{});
  rig.logic.setSetting(Setting::Volume, -10);
  rig.logic.setSetting(bandSetting(4), -1);
  rig.logic.clickOption(Setting::Effect, 2);
  // Three settings were moved, so three commands go out, in the order Play uses and with the
  // default values. Band 4 has 8 in p1.
  EXPECT_EQ(sentBy([&] { rig.logic.clickReset(); }),
            (Log{{13, 63, 255, 252}, {29, 8, 191, 183}, {25, 116, 1, 2}}));
  EXPECT_EQ(rig.view.volumeText, "63");
  EXPECT_EQ(rig.view.shown[index(Setting::Effect)], 0);
  EXPECT_EQ(rig.view.status, "");
}

TEST_F(DriverModelTest, PresetsSendTheBandsThatChange) {
  const auto bands = [](std::initializer_list<std::pair<int, int>> bandAndPort2) {
    Log log;
    for (auto [band, p2] : bandAndPort2) log.push_back({29, 2 * band, p2, 183});
    return log;
  };
  EXPECT_EQ(sentBy([&] { rig.logic.pickPreset("Flat"); }), Log{}) << "every band already reads -7";
  // A band's p2 is 135 - 8 * value, so 255 is -15, 207 is -9 and 143 is -1. None of the nine is
  // the 191 of -7, so all of them are sent.
  EXPECT_EQ(
      sentBy([&] { rig.logic.pickPreset("Bass Boost"); }),
      bands({{0, 255}, {1, 255}, {2, 255}, {3, 247}, {4, 207}, {5, 175}, {6, 159}, {7, 151}, {8, 143}}));
  // Bands 0 and 1 are missing because they keep the -15 that Bass Boost gave them.
  EXPECT_EQ(sentBy([&] { rig.logic.pickPreset("Arena"); }),
            bands({{2, 247}, {3, 215}, {4, 167}, {5, 143}, {6, 167}, {7, 239}, {8, 255}}));
  EXPECT_EQ(
      sentBy([&] { rig.logic.pickPreset("Flat"); }),
      bands({{0, 191}, {1, 191}, {2, 191}, {3, 191}, {4, 191}, {5, 191}, {6, 191}, {7, 191}, {8, 191}}));
  EXPECT_EQ(sentBy([&] { rig.logic.pickPreset("flat"); }), Log{});
  EXPECT_EQ(rig.view.status, "");
}

TEST_F(DriverModelTest, PauseResumeAndFastForward) {
  // One button serves both commands, 18 to pause and 19 to resume. The caption is checked between
  // the clicks because the second one changes it back.
  EXPECT_EQ(sentBy([&] {
              rig.logic.clickPause();
              EXPECT_EQ(rig.view.pauseCaption, "Resume");
              rig.logic.clickPause();
            }),
            (Log{{18, 18, 191, 1}, {19, 18, 191, 1}}));
  EXPECT_EQ(rig.view.pauseCaption, "Pause");
  EXPECT_EQ(sentBy([&] {
              rig.logic.pressFastForward();
              rig.logic.releaseFastForward();
            }),
            (Log{{17, 120, 255, 252}, {17, 64, 255, 252}}));
}

TEST_F(DriverModelTest, SingleControlsSendTheirPort3Values) {
  struct Case {
    Setting setting;
    int value;
    LoggedCommand sent;
  };
  // Volume sends -4 * value in p3, pan 1 - 2 * value, pitch 2 * value, and trans value - 8 as a
  // byte, so trans 0 becomes 0xF8. Pan -32 gives 1 + 64 = 65.
  const Case cases[] = {
      {Setting::Volume, 0, {13, 63, 255, 0}},  {Setting::Volume, -63, {13, 63, 255, 252}},
      {Setting::Pan, -63, {14, 63, 255, 127}}, {Setting::Pan, 0, {14, 63, 255, 1}},
      {Setting::Pan, -32, {14, 63, 255, 65}},  {Setting::Trans, 0, {15, 63, 255, 0xF8}},
      {Setting::Trans, 15, {15, 63, 255, 7}},  {Setting::Trans, 8, {15, 63, 255, 0}},
      {Setting::Pitch, 0, {16, 63, 255, 0}},   {Setting::Pitch, 63, {16, 63, 255, 126}},
      {Setting::Pitch, 32, {16, 63, 255, 64}}, {bandSetting(8), -15, {29, 16, 255, 183}},
      {bandSetting(0), 0, {29, 0, 135, 183}},  {Setting::Output, 0, {11, 0, 1, 2}},
      {Setting::Effect, 1, {25, 255, 255, 0}}, {Setting::Effect, 2, {25, 116, 1, 5}},
  };
  Log expected;
  // All sixteen go out in one run, so their order is checked too, and with the probe they still
  // fit in the log.
  const Log sent = sentBy([&] {
    for (const Case& c : cases) {
      rig.logic.setSetting(c.setting, c.value);
      expected.push_back(c.sent);
    }
  });
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(rig.view.volumeText, "63");
}

TEST_F(DriverModelTest, StatusDisplayShowsTheDriversAnswers) {
  rig.view.visible = true;
  rig.logic.clickStop();
  rig.settle();
  // The expected 7, 4 and 2 are the defaults in DriverModelSetup. The tact display counts from
  // zero, so position 4 shows as 3.
  EXPECT_EQ(sentBy([&] { rig.logic.channel().pollTick(); }), (Log{{26, 3, 4, 5}}));
  EXPECT_EQ(rig.view.pattern, "Pattern #: 7");
  EXPECT_EQ(rig.view.tact, 3) << "TACT position 4";
  EXPECT_EQ(rig.view.loop, "Loop Count: 2");
  EXPECT_EQ(sentBy([&] { rig.logic.channel().pollTick(); }), Log{}) << "the answer stays in the ports";
  EXPECT_EQ(rig.view.pattern, "Pattern #: 7");
}

TEST_F(DriverModelTest, AfterAnApuResetTheBootRomEndsEveryWaitAndStopsThePoll) {
  rig.port.ResetAPU();
  rig.settle();
  // The reset alone leaves the poll running; it is the Play click that ends it.
  ASSERT_TRUE(rig.logic.channel().pollRunning());
  const double start = rig.clock.peek();
  rig.logic.clickPlay();
  EXPECT_FALSE(rig.logic.channel().pollRunning());
  EXPECT_EQ(rig.view.status, "") << "no wait ran into its bound";
  // peek does not advance the APU, so the difference is the time Play itself used. The limit
  // equals 10240 cycles, or 160 port accesses at 64 cycles.
  EXPECT_LT(rig.clock.peek() - start, 0.01);
}

TEST(DriverModelLoad, AnyOtherGameHidesThePanelAndStopsThePoll) {
  DriverRig rig;
  rig.load();
  ASSERT_TRUE(rig.view.visible);
  rig.load({.game = "Chrono Trigger "}, "other.spc");
  EXPECT_FALSE(rig.view.visible);
  EXPECT_FALSE(rig.logic.channel().pollRunning());
  // The trailing space is still there: the tag reaches the host untrimmed.
  EXPECT_EQ(rig.host.gameTag(), "Chrono Trigger ");
  // Settings carry over: the panel shown again after the next driver song still holds them.
  rig.logic.setSetting(Setting::Pan, -63);
  // The value was set while the panel was hidden. It is kept in the logic rather than the view,
  // and a load does not put it back to its default.
  rig.load({.game = "Tales of Phantasia"}, "third.spc");
  EXPECT_TRUE(rig.view.visible);
  EXPECT_EQ(rig.logic.value(Setting::Pan), -63);
}

}  // namespace
}  // namespace kantelo
