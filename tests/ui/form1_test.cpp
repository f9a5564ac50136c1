// The main window's events on the scripted fake port: what each control does and what the load
// and the port tools see of the window.

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <cstdlib>
#include <set>

#include "base/clock.h"
#include "base/error.h"
#include "form1_fixture.h"
#include "port/dynamic_port_library.h"
#include "support/shared_data.h"

namespace kantelo::testing {
namespace {

class FakeDriverPanel final : public DriverPanelHook {
 public:
  void stopDriverPoll() override { calls.push_back("stop poll"); }
  void checkStateType() override { calls.push_back("probe"); }
  void setDriverPanelVisible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
  void closeDriverPanel() override { calls.push_back("close"); }
  std::vector<std::string> calls;
};

// Runs f as soon as the event loop turns, i.e. inside the next yield or modal loop.
void soon(std::function<void()> f) {
  QTimer::singleShot(0, qApp, std::move(f));
}

// A soak check that nothing stops would run for ever on the fake port: past `calls` port calls the
// port fails, which ends the check with a message and so the test with a failure.
void boundPortCalls(FakePort& port, int calls) {
  port.onCall = [left = calls](const PortCall&) mutable {
    if (--left < 0) throw KanteloError(48, "more port calls than the test allows");
  };
}

// Answers the modal window (a message box, a file dialog) that the code under test opens, from
// inside its modal loop. An answer that leaves the modal up is given again at the next poll, and
// after kBoundMs whatever modal is still up is rejected and the test fails: a modal that nobody
// closes ends the test instead of hanging it. Going out of scope checks that a modal came up.
class ModalAnswer {
 public:
  static constexpr int kBoundMs = 10000;

  explicit ModalAnswer(std::function<void(QWidget*)> answer)
      : answer_(std::move(answer)), deadline_(kBoundMs) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
    poll_.start(10);
  }
  ~ModalAnswer() { EXPECT_GT(answers_, 0) << "no modal window came up"; }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (answers_ > 0) poll_.stop();  // answered and closed
      return;
    }
    if (deadline_.hasExpired()) {
      ADD_FAILURE() << "a " << modal->metaObject()->className() << " stayed up after " << answers_
                    << " answers";
      giveUp();
      return;
    }
    ++answers_;
    answer_(modal);
    if (::testing::Test::HasFatalFailure()) giveUp();  // the answer stopped at a failed assertion
  }

  void giveUp() {
    poll_.stop();
    for (int i = 0; i < 8; ++i) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) break;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      if (modal == QApplication::activeModalWidget()) modal->hide();
    }
  }

  std::function<void(QWidget*)> answer_;
  QDeadlineTimer deadline_;
  QTimer poll_;
  int answers_ = 0;
};

// Chooses the file in the dialog and accepts it. selectFile leaves the name box alone while the box
// has the focus, so as not to overwrite what a user types there; the box takes the focus when the
// dialog's window is activated, which, depending on the machine's load, comes before or after the
// answer. Without the focus the name is always set, and accept finds the file.
void chooseFile(QFileDialog& dialog, const QString& path) {
  if (QWidget* focus = QApplication::focusWidget(); focus && dialog.isAncestorOf(focus)) focus->clearFocus();
  dialog.selectFile(path);
  static_cast<QDialog&>(dialog).accept();  // QFileDialog's own accept, which Qt keeps protected
}

using TestForm1 = Form1Fixture;

TEST_F(TestForm1, EnablebuttonsTogglesExactlyTheLoadControlsAndTheMonitor) {
  FakeDriverPanel panel;
  window.setDriverPanelHook(&panel);
  window.show();
  auto* monitor = window.findChild<IntervalTimer*>("tmrReadport");
  control<QScrollBar>("HScroll1")->setValue(250);
  EXPECT_TRUE(monitor->isActive());

  const auto widgets = window.findChildren<QWidget*>();
  auto disabled = [&] {
    std::set<QString> names;
    for (QWidget* w : widgets)
      if (!w->isEnabled()) names.insert(w->objectName());
    return names;
  };
  window.presenter().enablebuttons(false);
  EXPECT_EQ(disabled(), (std::set<QString>{"txtIn0", "txtIn1", "txtIn2", "txtIn3", "cmdReset", "cmdLoadAPU",
                                           "cmdLoadPrev"}));
  EXPECT_FALSE(window.presenter().monitorEnabled());
  EXPECT_FALSE(monitor->isActive());
  EXPECT_EQ(panel.calls, std::vector<std::string>{"stop poll"});

  window.presenter().enablebuttons(true);
  EXPECT_EQ(disabled(), std::set<QString>{});
  EXPECT_TRUE(monitor->isActive());
  EXPECT_EQ(monitor->period(), 250);
  EXPECT_EQ(panel.calls, std::vector<std::string>{"stop poll"});  // the poll outlives a load

  window.checkStateType();
  window.setDriverPanelVisible(true);
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"stop poll", "probe", "show"}));
}

TEST_F(TestForm1, MonitorFollowsTheScrollBarAndShowsThePorts) {
  auto* monitor = window.findChild<IntervalTimer*>("tmrReadport");
  auto* scroll = control<QScrollBar>("HScroll1");
  scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(monitor->period(), 1);
  scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_FALSE(monitor->isActive());  // back at 0: idle

  const int levels[] = {0, 15, 255, 0xAA};
  for (int i = 0; i < 4; ++i) port.setLevel(i, levels[i]);
  emit monitor->timeout();
  EXPECT_EQ(describe(port.calls()), "R0=00\nR1=0F\nR2=FF\nR3=AA\n");
  const char* shown[] = {"0", "F", "FF", "AA"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(txtOut(i)->text(), shown[i]);
  EXPECT_EQ(window.state().TransferCounter, 4);
}

TEST_F(TestForm1, AMonitorThatCannotReachThePortReportsOnceAndParks) {
  port.onCall = [](const PortCall&) { throw KanteloError(48, "Error in loading DLL"); };
  auto* monitor = window.findChild<IntervalTimer*>("tmrReadport");
  control<QScrollBar>("HScroll1")->setValue(10);
  emit monitor->timeout();
  EXPECT_EQ(messages, std::vector<std::string>{"Kantelo win: 48 - Error in loading DLL"});
  EXPECT_EQ(control<QScrollBar>("HScroll1")->value(), 0);
  EXPECT_FALSE(monitor->isActive());
}

TEST_F(TestForm1, PokeBoxesFilterTypingAndWriteOnEnter) {
  window.show();
  QTest::keyClicks(txtIn(0), "a");
  EXPECT_EQ(txtIn(0)->text(), "A");
  QTest::keyClicks(txtIn(0), "g -");
  EXPECT_EQ(txtIn(0)->text(), "A");
  QTest::keyClick(txtIn(0), Qt::Key_Backspace);
  QTest::keyClicks(txtIn(0), "0f7");
  EXPECT_EQ(txtIn(0)->text(), "0F");  // the third character is refused
  EXPECT_TRUE(port.calls().empty());

  QTest::keyClick(txtIn(1), Qt::Key_Return);  // empty: nothing
  EXPECT_TRUE(port.calls().empty());
  QTest::keyClicks(txtIn(2), "0F");
  QTest::keyClick(txtIn(2), Qt::Key_Return);
  QTest::keyClicks(txtIn(3), "7");
  QTest::keyClick(txtIn(3), Qt::Key_Enter);
  EXPECT_EQ(describe(port.calls()), "W2:0F\nW3:07\n");
  EXPECT_EQ(txtIn(2)->text(), "0F");  // the box keeps its text
}

TEST_F(TestForm1, PokeBoxesLetEditingKeysEdit) {
  window.show();
  QLineEdit* box = txtIn(1);
  QTest::keyClicks(box, "f0");
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);  // select all: typing replaces it
  QTest::keyClicks(box, "0f");
  EXPECT_EQ(box->text(), "0F");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(describe(port.calls()), "W1:0F\n");

  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClick(box, Qt::Key_Delete);
  EXPECT_EQ(box->text(), "F");
  QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);  // undo
  EXPECT_EQ(box->text(), "0F");
}

TEST_F(TestForm1, DropsLoadOnlyTheFirstSpcFileAndLoadPreviousReloadsIt) {
  dropFiles(window, {"/songs/one.spc", "/songs/two.spc"});
  EXPECT_EQ(loads, std::vector<std::string>{"/songs/one.spc"});
  dropFiles(window, {"/songs/notes.txt"});
  dropFiles(window, {"/songs/song.sp1"});
  EXPECT_EQ(loads.size(), 1u);
  dropFiles(window, {"/songs/LOUD.SPC"});
  control<QPushButton>("cmdLoadPrev")->click();
  EXPECT_EQ(loads, (std::vector<std::string>{"/songs/one.spc", "/songs/LOUD.SPC", "/songs/LOUD.SPC"}));
}

TEST_F(TestForm1, FilesDroppedOnTheBoxesLoadLikeADropOnTheWindow) {
  window.show();
  // A file manager offers the path as text too, which a text box would otherwise take in.
  dropFiles(*txtOut(0), {"/songs/one.spc"}, "/songs/one.spc");
  dropFiles(*control<QPlainTextEdit>("Text1")->viewport(), {"/songs/two.spc"}, "/songs/two.spc");
  EXPECT_EQ(loads, (std::vector<std::string>{"/songs/one.spc", "/songs/two.spc"}));
  EXPECT_TRUE(txtOut(0)->text().isEmpty());
  EXPECT_TRUE(control<QPlainTextEdit>("Text1")->toPlainText().isEmpty());
}

TEST_F(TestForm1, LoadApuShowsTheSpcFilterAndACancelLoadsNothing) {
  QStringList filters;
  const ModalAnswer cancel([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    dialog->reject();
  });
  control<QPushButton>("cmdLoadAPU")->click();
  EXPECT_EQ(filters, QStringList{"SPC Files (*.sp?)"});
  EXPECT_TRUE(loads.empty());
  EXPECT_EQ(window.state().strPrevSPCFile, "");
}

TEST_F(TestForm1, LoadApuLoadsTheChosenFile) {
  KANTELO_REQUIRE_SHARED("corpus");
  const auto song = std::filesystem::canonical(corpusFiles().front());
  const ModalAnswer choose([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    chooseFile(*dialog, QString::fromStdString(song.string()));
  });
  control<QPushButton>("cmdLoadAPU")->click();
  EXPECT_EQ(loads, std::vector<std::string>{song.string()});
  EXPECT_EQ(window.state().strPrevSPCFile, song.string());
}

TEST_F(TestForm1, GetVolSetsTheSlidersFromTheRegisters) {
  control<QSlider>("Slider4")->setValue(20);
  control<QPushButton>("Command1")->click();  // before any load: nothing to get, the overrides stay
  EXPECT_EQ(window.presenter().volumeSliders(), (std::array<int, 4>{-1, -1, -1, 20}));
  EXPECT_EQ(control<QLineEdit>("txtUploadSpeed")->text(), "Get Vol: no file read yet");

  auto& regs = window.state().DSPRegs;
  regs[0x0C] = 0x40;
  regs[0x1C] = 0xC0;  // a negative volume
  regs[0x2C] = 0x80;
  regs[0x3C] = 0x7F;
  control<QPushButton>("Command1")->click();
  EXPECT_EQ(window.presenter().volumeSliders(), (std::array<int, 4>{0x40, 127, 128, 127}));
  EXPECT_EQ(control<QSlider>("Slider1")->toolTip(), "64");
  EXPECT_TRUE(control<QSlider>("Slider2")->toolTip().contains("$C0"));
  EXPECT_EQ(control<QSlider>("Slider3")->toolTip(), "128");
  control<QSlider>("Slider2")->setValue(100);  // moved away, the note on the clipped reading goes
  EXPECT_EQ(control<QSlider>("Slider2")->toolTip(), "100");
}

TEST_F(TestForm1, SlidersAndThePeriodBarShowTheirValues) {
  auto* slider = control<QSlider>("Slider1");
  EXPECT_EQ(slider->toolTip(), "-1: the file's own volume");
  slider->setValue(0);
  EXPECT_EQ(slider->toolTip(), "0");
  auto* period = control<QScrollBar>("HScroll1");
  EXPECT_EQ(period->toolTip(), "Monitor period: 0 (off)");
  period->setValue(250);
  EXPECT_EQ(period->toolTip(), "Monitor period: 250 ms");

  // While the bar is dragged (no tracking: the value follows at the end) the tooltip follows it.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  period->setSliderDown(true);
  period->setSliderPosition(400);
  EXPECT_EQ(period->value(), 250);
  EXPECT_EQ(period->toolTip(), "Monitor period: 400 ms");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Monitor period: 400 ms");
  period->setSliderDown(false);
  EXPECT_EQ(period->value(), 400);
}

TEST_F(TestForm1, EchoOptionsSetTheMode) {
  const std::pair<const char*, EchoClear> clicks[] = {{"Option1", EchoClear::Yes},
                                                      {"Option3", EchoClear::Auto},
                                                      {"Option3", EchoClear::Auto},
                                                      {"Option2", EchoClear::No}};
  for (const auto& [name, mode] : clicks) {
    control<QRadioButton>(name)->click();
    EXPECT_EQ(window.state().EchoClearMode, mode) << name;
  }
}

TEST_F(TestForm1, ResetApuResetsAndChangesNothingElse) {
  window.presenter().setTag(TagLabel::Game, "Some Game");
  control<QPushButton>("cmdReset")->click();
  EXPECT_EQ(describe(port.calls()), "Reset\n");
  EXPECT_EQ(window.presenter().gameTag(), "Some Game");
}

TEST_F(TestForm1, TheLoadSeesTheWindow) {
  window.presenter().setTag(TagLabel::Song, "A Song");
  window.presenter().setTag(TagLabel::Artist, "Someone");
  window.presenter().setProgress(65280);
  window.presenter().setStatusText("Time to Upload: 1.5 seconds");
  window.presenter().setPokeText(3, "FF");
  EXPECT_EQ(control<QLabel>("lblSong")->text(), "  A Song  ");
  EXPECT_EQ(control<QLabel>("lblArtist")->text(), "  Someone  ");
  EXPECT_EQ(control<QLabel>("lblArtist")->size(), control<QLabel>("lblArtist")->sizeHint());
  EXPECT_EQ(control<QProgressBar>("apuLoad")->value(), 65280);
  EXPECT_EQ(control<QLineEdit>("txtUploadSpeed")->text(), "Time to Upload: 1.5 seconds");
  EXPECT_EQ(txtIn(3)->text(), "FF");
}

TEST_F(TestForm1, RateMeterTicksIntoTheBox) {
  window.state().TransferCounter = 256;
  auto* box = control<QLineEdit>("txtReadSpeed");
  EXPECT_TRUE(QTest::qWaitFor([&] { return box->text() == "256 B/s"; }, 5000)) << qPrintable(box->text());
}

// Types the lines with Enter between them, as a user would.
void typeLines(QWidget* box, std::initializer_list<const char*> lines) {
  bool first = true;
  for (const char* line : lines) {
    if (!first) QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, line);
    first = false;
  }
}

TEST_F(TestForm1, ScriptsRunWhenStartIsTyped) {
  window.show();
  auto* box = control<QPlainTextEdit>("Text1");
  typeLines(box, {"W1:01", "W0:CC", "START"});
  EXPECT_EQ(describe(port.calls()), "W1:01\nW0:CC\n");
  EXPECT_EQ(box->textCursor().position(), box->toPlainText().size());
  EXPECT_FALSE(box->textCursor().hasSelection());

  port.clearCalls();
  box->clear();
  typeLines(box, {"W2:02", "Wx:10", "W0:CC", "START"});
  EXPECT_EQ(describe(port.calls()), "W2:02\n");
  EXPECT_EQ(box->textCursor().selectedText(), QString("Wx:10") + QChar::ParagraphSeparator);

  port.clearCalls();
  box->clear();
  typeLines(box, {"W1:01", "W0:5", "START"});  // rejected: nothing is sent
  EXPECT_TRUE(port.calls().empty());
  EXPECT_EQ(box->textCursor().position(), box->toPlainText().size());
}

TEST_F(TestForm1, SoakCheckRunsFromInitializeAndHideHidesBothButtons) {
  port.setLevel(0, 0xAA);
  clock.setStepPerRead(0.5);
  boundPortCalls(port, 10000);
  window.show();
  soon([&] { control<QPushButton>("cmdHide")->click(); });  // during the check: it goes on
  control<QPushButton>("Initialize")->click();
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_TRUE(control<QPushButton>("cmdHide")->isHidden());
  EXPECT_TRUE(control<QPushButton>("Initialize")->isHidden());
  EXPECT_EQ(control<QLineEdit>("txtUploadSpeed")->text(), "Parallel port Initialized.");
  EXPECT_EQ(port.count(PortFn::Reset), 0u);
}

// A running check shows itself and how to stop it, also once Hide has taken its buttons away.
TEST_F(TestForm1, ARunningSoakCheckShowsHowToStopItAndEscStopsIt) {
  port.setLevel(0, 0x55);  // never the boot ROM's $AA: the check would not end by itself
  boundPortCalls(port, 10000);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  auto* initialize = control<QPushButton>("Initialize");
  auto* status = control<QLineEdit>("txtUploadSpeed");
  bool downWhileRunning = false;
  QString afterHide;
  soon([&] {
    downWhileRunning = initialize->isChecked() && initialize->toolTip().contains("Esc");
    control<QPushButton>("cmdHide")->click();
    afterHide = status->toolTip();
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  initialize->click();
  EXPECT_TRUE(downWhileRunning);
  EXPECT_TRUE(afterHide.contains("press Esc")) << qPrintable(afterHide);
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(status->text(), "Parallel port check stopped.");
  EXPECT_FALSE(initialize->isChecked());
  EXPECT_EQ(status->toolTip(), "");
  EXPECT_EQ(initialize->toolTip(), "");
}

// A load leaves the keyboard focus where it was, not in the first box still enabled.
TEST_F(TestForm1, ALoadGivesTheFocusBack) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  for (const char* name : {"cmdLoadAPU", "txtIn2", "Text1"}) {
    auto* had = control(name);
    had->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), had) << name;
    window.presenter().enablebuttons(false);
    window.presenter().enablebuttons(true);
    EXPECT_EQ(QApplication::focusWidget(), had) << name;
  }
}

TEST_F(TestForm1, ClosingTheWindowStopsTheSoakCheckAndClosesTheDriverPanel) {
  FakeDriverPanel panel;
  window.setDriverPanelHook(&panel);
  clock.setStepPerRead(0.5);
  boundPortCalls(port, 10000);
  window.show();
  soon([&] { window.close(); });
  control<QPushButton>("Initialize")->click();  // port 0 reads 0: it would never end
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(control<QLineEdit>("txtUploadSpeed")->text(), "Parallel port check stopped.");
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(panel.calls, std::vector<std::string>{"close"});
}

TEST(TestForm1Messages, FailuresShowAMessageBoxWithOnlyOk) {
  FakePort port;
  FakeClock clock;
  port.onCall = [](const PortCall&) { throw KanteloError(48, "Error in loading DLL"); };
  Form1 window(port, clock, [](ApuPortLibrary&, LoadView&, DriverHandover&, MainState&, Clock&) {
    return MainCommands::Load{[](const std::string&) {}, [] { return false; }};
  });
  QString title, text;
  QMessageBox::StandardButtons buttons;
  const ModalAnswer ok([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    buttons = box->standardButtons();
    box->accept();
  });
  window.findChild<QPushButton*>("cmdReset")->click();
  EXPECT_EQ(title, "Kantelo win");
  EXPECT_EQ(text, "48 - Error in loading DLL");
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST(TestForm1Messages, AnUnboundPortLibraryIsReportedByEachOperationAndTheWindowGoesOn) {
  KANTELO_REQUIRE_SHARED("corpus");
  DynamicPortLibrary port(KANTELO_BIN_DIR "/no_such_library.so");
  SteadyClock clock;
  Form1 window(port, clock);
  std::vector<std::string> messages;
  window.setMessageDisplay([&](const std::string& title, const std::string& text) {
    messages.push_back(title + ": " + text.substr(0, text.find(':')));
  });
  window.findChild<QPushButton*>("cmdReset")->click();
  dropFiles(window, {KANTELO_SHARED_DIR "/corpus/chipplayer__kdl3_mission_completed_xid6.spc"});
  const std::string line = "Kantelo win: 48 - Error in loading DLL";
  EXPECT_EQ(messages, (std::vector<std::string>{line, line}));
  EXPECT_TRUE(window.findChild<QPushButton*>("cmdLoadAPU")->isEnabled());
}

// The driver panel opens beside the main window, not over its controls, and on the screen.
TEST_F(TestForm1, TheDriverPanelOpensBesideTheWindow) {
  window.move(20, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.setDriverPanelVisible(true);
  QWidget* panel = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmToP") panel = w;
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(panel->frameGeometry())) << screen.width() << "x" << screen.height();
  if (screen.width() >= window.frameGeometry().width() + panel->frameGeometry().width() + 40) {
    EXPECT_FALSE(panel->frameGeometry().intersects(window.frameGeometry()));
  }
  window.setDriverPanelVisible(false);
}

#ifdef KANTELO_HAVE_APU_DLL
// On the virtual APU's library with no sound device to open: after the first port call the window
// says so once, in the status box, and keeps it as a tooltip.
TEST(TestForm1Sound, NoSoundDeviceIsShownOnceAfterTheFirstPortCall) {
  ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no_such_driver", 1), 0);
  DynamicPortLibrary port;
  SteadyClock clock;
  Form1 window(port, clock);
  window.setAudioNoticeSource([&port] { return port.audioNotice(); });
  auto* status = window.findChild<QLineEdit*>("txtUploadSpeed");
  QTest::qWait(250);  // a few rate-meter ticks; the library is not bound yet: nothing to say
  EXPECT_EQ(status->text(), "");

  window.findChild<QPushButton*>("cmdReset")->click();
  const QString notice = "No sound device: the virtual APU plays silently";
  EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "No sound device found"; }, 5000))
      << qPrintable(status->text());
  EXPECT_EQ(status->toolTip(), notice);
  EXPECT_EQ(window.findChild<QLabel*>("Image1")->toolTip(), notice);

  window.presenter().setStatusText("Time to Upload: 0.16 seconds");
  QTest::qWait(250);
  EXPECT_EQ(status->text(), "Time to Upload: 0.16 seconds");  // once only
}
#endif

}  // namespace
}  // namespace kantelo::testing
