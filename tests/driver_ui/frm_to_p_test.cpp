// The driver panel's window: its controls as built, and its events reaching the driver through the
// logic (against the scripted fake port).

#include "ui/frm_to_p.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "support/fake_port.h"

namespace kantelo {
namespace {

// Builds a real driver panel for each test on a scripted port and clock, then finds its controls
// by object name and moves or clicks them as a user would. What reaches the driver is read back
// from the port's call log, and what the panel shows is read from its widgets. Unless a test
// installs the acknowledging callback, port 0 never changes, so the driver counts as silent. Tests
// that need answered commands must therefore install it before touching a control.
struct FrmToPTest : ::testing::Test {
  FakePort port;
  FakeClock clock{0.0, 0.001};
  std::string game = "Star Ocean";
  // Must stay the last member: it is built from the port and the clock and its callback reads
  // game, so those must be constructed before it and destroyed after it.
  std::unique_ptr<FrmToP> panel = std::make_unique<FrmToP>(port, clock, [this] { return game; });

  template <class T>
  T* child(const char* name) const {
    // A missing control is recorded as a failure but does not end the test, and null is returned.
    // Callers that go on to use the pointer at length check it with ASSERT_NE first.
    T* w = panel->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The driver commands sent so far (port 0 writes, toggle bit removed) with port 1's last value
  // before each.
  std::vector<std::pair<int, int>> commands() const {
    std::vector<std::pair<int, int>> out;
    // Stays -1 until port 1 is first written, so a command sent before any such write shows up as
    // a pair ending in -1.
    int p1 = -1;
    for (const PortCall& c : port.calls()) {
      if (c.fn != PortFn::Write) continue;
      if (c.port == 1) p1 = c.value;
      // Masking makes the result independent of the toggle's state: 0x0D and 0x8D both read as
      // command 13. The port 1 value is carried forward, so a pair does not prove that port 1 was
      // written again for that command.
      if (c.port == 0) out.emplace_back(c.value & 0x7F, p1);
    }
    return out;
  }
  // A driver that flips bit 7 of its port 0 two port calls after each command.
  void ackAfterTwoCalls() {
    // The countdown lives inside the callback. A new write to port 0 restarts it at 2, and only
    // calls other than such writes count it down, so the answer comes on the second one.
    port.onCall = [this, pending = 0](const PortCall& c) mutable {
      if (c.fn == PortFn::Write && c.port == 0) {
        pending = 2;
      } else if (pending > 0 && --pending == 0) {
        // The answer is a change of bit 7, not a fixed level: successive commands take it from
        // 0x00 to 0x80 and back to 0x00.
        port.setLevel(0, port.level(0) ^ 0x80);
      }
    };
  }
};

TEST_F(FrmToPTest, WindowHasItsCaptionAndFixedSize) {
  EXPECT_EQ(panel->objectName(), "frmToP");
  EXPECT_EQ(panel->windowTitle(), "Tales of Phantasia/Star Ocean Control Panel");
  EXPECT_EQ(panel->size(), QSize(446, 297));
  EXPECT_EQ(panel->minimumSize(), panel->maximumSize());
  EXPECT_EQ(panel->parentWidget(), nullptr) << "no owner window";
  EXPECT_FALSE(panel->windowIcon().isNull());
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(FrmToPTest, SlidersHaveTheirRangesStepsTicksAndStartValues) {
  struct Case {
    const char* name;
    Qt::Orientation orientation;
    int minimum, maximum, value, pageStep, tickInterval;
  };
  std::vector<Case> cases{{"sldPan", Qt::Horizontal, -63, 0, -32, 5, 2},
                          {"sldTrans", Qt::Horizontal, 0, 15, 8, 5, 1},
                          {"sldPitch", Qt::Horizontal, 0, 63, 32, 5, 2}};
  // The cases below keep only raw pointers to these strings, so the array must be complete before
  // they are added and must outlive the loop.
  const std::array<std::string, 9> bandNames = [] {
    std::array<std::string, 9> n;
    for (int b = 0; b < 9; ++b) n[static_cast<std::size_t>(b)] = "SldGraficEqualizer" + std::to_string(b);
    return n;
  }();
  for (const std::string& n : bandNames) cases.push_back({n.c_str(), Qt::Vertical, -15, 0, -7, 5, 1});
  // Starts below zero so that band 0 may sit at x = 0. The bands were appended in index order, so
  // each must lie right of the one before.
  int previousBandX = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* s = child<QSlider>(c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->orientation(), c.orientation);
    EXPECT_EQ(s->minimum(), c.minimum);
    EXPECT_EQ(s->maximum(), c.maximum);
    EXPECT_EQ(s->value(), c.value);
    EXPECT_EQ(s->singleStep(), 1);
    EXPECT_EQ(s->pageStep(), c.pageStep);
    EXPECT_EQ(s->tickInterval(), c.tickInterval);
    EXPECT_NE(s->tickPosition(), QSlider::NoTicks);
    if (c.orientation == Qt::Vertical) {
      // Qt draws a vertical slider's minimum at the bottom unless its appearance is inverted.
      EXPECT_TRUE(s->invertedAppearance()) << "minimum at the top";
      EXPECT_GT(s->x(), previousBandX) << "band 0 at the left";
      previousBandX = s->x();
    }
  }
  auto* vol = child<QScrollBar>("vsVOL");
  ASSERT_NE(vol, nullptr);
  EXPECT_EQ(vol->orientation(), Qt::Vertical);
  EXPECT_FALSE(vol->invertedAppearance()) << "a scroll bar has its minimum at the top";
  EXPECT_EQ(vol->minimum(), -63);
  EXPECT_EQ(vol->maximum(), 0);
  // The bar rests at its top end, -63, and the label shows the value without its sign.
  EXPECT_EQ(vol->value(), -63);
  EXPECT_LT(vol->x(), child<QSlider>("SldGraficEqualizer0")->x()) << "volume at the left";
}

TEST_F(FrmToPTest, ButtonsOptionsAndStatusDisplayStartAsDescribed) {
  for (auto [name, text] : {std::pair{"cmdPlay", "Play"},
                            {"Stop", "Stop"},
                            {"cmdPause", "Pause"},
                            {"cmdFastForward", "Fast Forward"},
                            {"Command1", "Reset"}}) {
    EXPECT_EQ(child<QPushButton>(name)->text(), text);
  }
  // The volume label agrees with the bar's thumb from the start (-63 on the bar reads 63).
  for (auto [name, text] :
       {std::pair{"lblPattern", "Pattern #: 00"}, {"lblLoop", "Loop Count: 00"}, {"lblVOL", "63"}}) {
    EXPECT_EQ(child<QLabel>(name)->text(), text);
  }
  struct OptionCase {
    const char* name;
    const char* text;
    const char* frame;
    bool checked;
  };
  int previousY = -1;
  for (const OptionCase& c :
       {OptionCase{"optOutput0", "Stereo", "OutPut", false},
        OptionCase{"optOutput1", "Mono", "OutPut", false},
        OptionCase{"optOutput2", "Surround", "OutPut", true}, OptionCase{"optReverb", "Reverb", "DSP", true},
        OptionCase{"optDry", "Dry", "DSP", false}, OptionCase{"optPanDelay", "Pan Delay", "DSP", false}}) {
    SCOPED_TRACE(c.name);
    auto* r = child<QRadioButton>(c.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text(), c.text);
    EXPECT_EQ(r->isChecked(), c.checked);
    EXPECT_EQ(qobject_cast<QGroupBox*>(r->parentWidget())->title(), c.frame);
    // A widget's y counts from its own group box, so the comparison starts afresh at the first
    // button of the DSP frame.
    if (r->text() == "Reverb") previousY = -1;
    EXPECT_GT(r->y(), previousY) << "top to bottom";
    previousY = r->y();
  }
  int previousX = -1;
  for (int i = 0; i < 11; ++i) {
    auto* r = child<QRadioButton>(("optTACT" + std::to_string(i)).c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->isEnabled()) << "display only";
    EXPECT_FALSE(r->isChecked());
    EXPECT_TRUE(r->text().isEmpty());
    EXPECT_EQ(qobject_cast<QGroupBox*>(r->parentWidget())->title(), "TACT");
    EXPECT_GT(r->x(), previousX);
    previousX = r->x();
  }
  auto* presets = child<QComboBox>("cboGEDSP");
  EXPECT_TRUE(presets->isEditable());
  EXPECT_EQ(presets->currentText(), "");
  ASSERT_EQ(presets->count(), 3);
  EXPECT_EQ(presets->itemText(0), "Flat");
  EXPECT_EQ(presets->itemText(1), "Bass Boost");
  EXPECT_EQ(presets->itemText(2), "Arena");
  EXPECT_EQ(panel->pollTimer()->objectName(), "Timer1");
  EXPECT_EQ(panel->pollTimer()->interval(), 25);
  EXPECT_FALSE(panel->pollTimer()->isActive()) << "stopped when the panel is created";
  // Giving the controls their start values must not send anything to the driver.
  EXPECT_TRUE(port.calls().empty());
}

// No acknowledging callback is installed, so these commands must go out without an answer from the
// driver.
TEST_F(FrmToPTest, ControlsSendTheirCommands) {
  child<QScrollBar>("vsVOL")->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(child<QLabel>("lblVOL")->text(), "0");
  child<QSlider>("sldPan")->setValue(-63);
  QTest::mouseClick(child<QRadioButton>("optOutput1"), Qt::LeftButton);
  // Fast Forward answers any mouse button, on press and on release.
  QTest::mousePress(child<QPushButton>("cmdFastForward"), Qt::RightButton);
  // A push button emits clicked for the left button only, so the panel has to react to the raw
  // press and release. They give the pairs {17, 120} and {17, 64} below.
  QTest::mouseRelease(child<QPushButton>("cmdFastForward"), Qt::RightButton);
  QTest::mouseClick(child<QPushButton>("Stop"), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>("cmdPause"), Qt::LeftButton);
  EXPECT_EQ(child<QPushButton>("cmdPause")->text(), "Resume");
  QTest::mouseClick(child<QPushButton>("cmdPause"), Qt::LeftButton);
  EXPECT_EQ(child<QPushButton>("cmdPause")->text(), "Pause");
  // The sliders map differently: volume 0 sends 63 at the top of its -63 to 0 range, while pan -63
  // also sends 63, its value negated.
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{
                            {13, 63}, {14, 63}, {11, 1}, {17, 120}, {17, 64}, {8, 4}, {18, 18}, {19, 18}}));
  // commands() leaves out ports 2 and 3, so this write is checked in the raw log.
  EXPECT_EQ(port.calls()[2], (PortCall{PortFn::Write, 3, 0}));
}

TEST_F(FrmToPTest, OnlyAPickFromTheListAppliesAPreset) {
  ackAfterTwoCalls();
  // Moved off its start value of -7 so that the preset's effect on it can be seen. The log is then
  // cleared to drop whatever this move sent.
  child<QSlider>("SldGraficEqualizer0")->setValue(-3);
  port.clearCalls();
  auto* presets = child<QComboBox>("cboGEDSP");
  QTest::keyClicks(presets->lineEdit(), "Flat");
  QTest::keyClick(presets->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(commands().empty()) << "typed, not picked";

  // Down in the field picks the first item of the list.
  presets->setEditText(QString());
  // With no current item, Down lands on index 0. Left on "Flat" by the typing, it would move on to
  // the next item.
  presets->setCurrentIndex(-1);
  QTest::keyClick(presets, Qt::Key_Down);
  EXPECT_EQ(presets->currentText(), "Flat");
  // The pick sends exactly one command, although it also moves the slider back from -3 to -7.
  EXPECT_EQ(commands(), (std::vector<std::pair<int, int>>{{29, 0}}));
  EXPECT_EQ(child<QSlider>("SldGraficEqualizer0")->value(), -7);
}

// The box names the preset only while the bands are the preset's: Reset or a band moved by hand
// clears it.
TEST_F(FrmToPTest, ThePresetNameGoesWhenTheBandsAreMovedOtherwise) {
  ackAfterTwoCalls();
  auto* presets = child<QComboBox>("cboGEDSP");
  auto* band3 = child<QSlider>("SldGraficEqualizer3");
  const auto pick = [&](const char* name) {
    const int i = presets->findText(name);
    presets->setCurrentIndex(i);
    // setCurrentIndex does not emit activated when called from code, so the signal of a user's
    // pick is sent by hand.
    emit presets->activated(i);
  };
  pick("Arena");
  EXPECT_EQ(band3->value(), -10);
  // The pick itself moved the bands, and those moves must not clear the name.
  EXPECT_EQ(presets->currentText(), "Arena");
  QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
  EXPECT_EQ(band3->value(), -7);
  EXPECT_EQ(presets->currentText(), "");

  pick("Bass Boost");
  EXPECT_EQ(presets->currentText(), "Bass Boost");
  // setValue emits valueChanged as a drag would, so this stands for a band moved by hand.
  band3->setValue(-2);
  EXPECT_EQ(presets->currentText(), "");
}

TEST_F(FrmToPTest, ResetMovesTheControlsBack) {
  ackAfterTwoCalls();
  child<QSlider>("sldPitch")->setValue(10);
  child<QScrollBar>("vsVOL")->setValue(-20);
  QTest::mouseClick(child<QRadioButton>("optDry"), Qt::LeftButton);
  QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
  EXPECT_EQ(child<QSlider>("sldPitch")->value(), 32);
  EXPECT_EQ(child<QScrollBar>("vsVOL")->value(), -63);
  EXPECT_EQ(child<QLabel>("lblVOL")->text(), "63");
  EXPECT_TRUE(child<QRadioButton>("optReverb")->isChecked());
  // Every command was answered, so no message about a missing answer is left.
  EXPECT_EQ(child<QLabel>("lblStatus")->text(), "");
}

TEST_F(FrmToPTest, ASilentDriverShowsWhyPlayStopped) {
  QTest::mouseClick(child<QPushButton>("cmdPlay"), Qt::LeftButton);
  EXPECT_EQ(child<QLabel>("lblStatus")->text(), "No answer to command 6");
  EXPECT_TRUE(child<QLabel>("lblStatus")->toolTip().contains("within 500 ms"));
  // Play gives up at the first unanswered command, so nothing follows command 6.
  EXPECT_EQ(commands().size(), 1u);
}

TEST_F(FrmToPTest, TimerFollowsThePollAndFillsTheStatusDisplay) {
  ackAfterTwoCalls();
  panel->show();
  panel->logic().channel().checkStateType();
  EXPECT_TRUE(panel->pollTimer()->isActive());
  // The three levels are set without returning to the event loop, so a timer tick cannot see only
  // some of them.
  port.setLevel(1, 7);
  port.setLevel(2, 11);
  port.setLevel(3, 2);
  // At least one 25 ms tick; a busy machine may need a few more.
  EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("lblPattern")->text() == "Pattern #: 7"; }, 5000));
  EXPECT_EQ(child<QLabel>("lblPattern")->text(), "Pattern #: 7");
  EXPECT_EQ(child<QLabel>("lblLoop")->text(), "Loop Count: 2");
  // Button indices start at 0, so the 11 on port 2 lights optTACT10, the last of the eleven.
  EXPECT_TRUE(child<QRadioButton>("optTACT10")->isChecked());
  panel->logic().channel().stopPoll();
  EXPECT_FALSE(panel->pollTimer()->isActive());
}

}  // namespace
}  // namespace kantelo
