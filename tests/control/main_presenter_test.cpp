// The main window's rules, once for every toolkit: a recording view stands in for the window.

#include "control/main_presenter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/error.h"
#include "support/fake_port.h"

namespace kantelo {
namespace {

// A window of plain maps: what the presenter set, keyed by control name.
class RecordingView final : public MainWindowView {
 public:
  void setText(std::string_view c, const std::string& t) override { texts[std::string(c)] = t; }
  // Returns nothing whatever was set, so a presenter that read its own text back from the window
  // would fail here.
  std::string text(std::string_view) const override { return {}; }
  void setToolTip(std::string_view c, const std::string& t) override { tips[std::string(c)] = t; }
  void setEnabled(std::string_view c, bool e) override {
    if (e)
      disabled.erase(std::string(c));
    else
      disabled.insert(std::string(c));
  }
  // Only hiding is recorded; showing a control again does not take it out of the set.
  void setVisible(std::string_view c, bool v) override {
    if (!v) hidden.insert(std::string(c));
  }
  void setChecked(std::string_view c, bool on) override { checked[std::string(c)] = on; }
  bool isChecked(std::string_view c) const override {
    const auto it = checked.find(std::string(c));
    return it != checked.end() && it->second;
  }
  // Unlike a real slider this tells the presenter nothing. A test that plays the user stores the
  // value and then calls valueChanged itself.
  void setValue(std::string_view c, int v) override { values[std::string(c)] = v; }
  int value(std::string_view c) const override {
    const auto it = values.find(std::string(c));
    return it == values.end() ? 0 : it->second;
  }
  void setRange(std::string_view, int, int) override {}
  std::string focusedControl() const override { return focus; }
  void setFocus(std::string_view c) override { focus = c; }
  void setTimer(std::string_view, int periodMs) override { timerPeriod = periodMs; }
  void listenForEscape(bool listen) override { escapeListened = listen; }
  void setItems(std::string_view, const std::vector<std::string>&) override {}
  // The dialog is noted before the answer is given, so a cancelled one (chosenFile empty) still
  // shows in opened.
  std::optional<std::string> chooseFile(const form1::FileFilter& filter) override {
    opened.push_back("dialog " + std::string(filter.pattern));
    return chosenFile;
  }
  void showMessage(const std::string& title, const std::string& text) override {
    messages.push_back(title + ": " + text);
  }
  // The presenter yields during long work, so onYield lets a test look at the window and press
  // keys while a call such as initializeClicked is still running.
  void yield() override {
    if (onYield) onYield();
  }
  void showPlaylist() override { opened.push_back("playlist"); }
  void showVoiceView() override { opened.push_back("voices"); }
  void openPlaylist(const std::filesystem::path& path) override { opened.push_back("list " + path.string()); }

  std::map<std::string, std::string> texts, tips;
  // Option2 starts checked, as the window's layout would have it; windowLoaded turns this into the
  // first echo mode.
  std::map<std::string, bool> checked{{"Option2", true}};
  std::map<std::string, int> values;
  std::set<std::string> disabled, hidden;
  std::string focus;
  // Starts at -1, a period nobody sets, so the 0 expected after windowLoaded proves that the
  // presenter stopped the timer.
  int timerPeriod = -1;
  bool escapeListened = false;
  std::optional<std::string> chosenFile;
  std::vector<std::string> messages;
  std::vector<std::string> opened;  // the dialogs and windows the presenter opened
  std::function<void()> onYield;
};

// Every test starts with a window already loaded. The presenter is the last member because it is
// built from references to the port, clock, view and driver above it, and is destroyed before
// them.
struct Presenter : ::testing::Test {
  Presenter() { presenter.windowLoaded(); }

  // Stands in for the real load: it notes the path, remembers it as the previous file, which
  // cmdLoadPrev depends on, and then lets onLoad act as the load would on its view. onLoad and
  // loadRunning are looked up at each call, so a test can set them after the presenter is made.
  MainPresenter::LoadFactory recordingLoad() {
    return [this](ApuPortLibrary&, LoadView& view, DriverHandover&, MainState& state, Clock&) {
      return MainCommands::Load{[this, &view, &state](const std::string& path) {
                                  loads.push_back(path);
                                  state.strPrevSPCFile = path;
                                  if (onLoad) onLoad(view);
                                },
                                [this] { return loadRunning; }};
    };
  }

  FakePort port;
  FakeClock clock{0.0, 0.001};
  RecordingView view;
  struct RecordingDriver final : DriverHandover {
    void stopDriverPoll() override { calls.push_back("stop poll"); }
    void checkStateType() override { calls.push_back("probe"); }
    void setDriverPanelVisible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
    std::vector<std::string> calls;
  } driver;
  std::vector<std::string> loads;
  std::function<void(LoadView&)> onLoad;
  bool loadRunning = false;
  MainPresenter presenter{port, clock, view, driver, recordingLoad()};
};

// -1 on a slider means no override. The view has no radio group of its own, so clicking Option3
// must make the presenter set one option and clear the other.
TEST_F(Presenter, WindowLoadedSetsNoOverridesTheCheckedEchoModeAndAnIdleMonitor) {
  EXPECT_EQ(presenter.volumeSliders(), (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(view.tips["Slider3"], "-1: the file's own volume");
  EXPECT_EQ(view.tips["HScroll1"], "Monitor period: 0 (off)");
  EXPECT_EQ(view.timerPeriod, 0);
  EXPECT_EQ(presenter.state().EchoClearMode, EchoClear::No);
  presenter.clicked("Option3");
  EXPECT_EQ(presenter.state().EchoClearMode, EchoClear::Auto);
  EXPECT_TRUE(view.checked["Option3"]);
  EXPECT_FALSE(view.checked["Option2"]);
}

TEST_F(Presenter, TheVerifyBoxStartsOffAndTheNextLoadGetsItsChoice) {
  EXPECT_EQ(view.tips["chkVerifyUpload"], form1::kVerifyUploadTip);
  EXPECT_FALSE(presenter.state().verifyUpload);
  std::vector<bool> seen;
  onLoad = [&](LoadView&) { seen.push_back(presenter.state().verifyUpload); };
  view.chosenFile = "a.spc";
  // The box changes before its click is reported, as a toolkit does it. The second round shows
  // that switching off reaches the next load too.
  for (const bool on : {true, false}) {
    view.checked["chkVerifyUpload"] = on;
    presenter.verifyUploadClicked();
    presenter.loadClicked();
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

// The sliders 1 to 4 stand for master left, master right, echo left and echo right. $C0 is 192 as
// a byte, so the master slider stops at 127 and its tip keeps the true reading on a second line.
// The echo value 128 passes unchanged.
TEST_F(Presenter, GetVolFillsTheSlidersAndNotesAClippedReadingUntilTheSliderMoves) {
  presenter.getVolClicked();
  EXPECT_EQ(view.texts["txtUploadSpeed"], "Get Vol: no file read yet");

  auto& regs = presenter.state().DSPRegs;
  regs[dspreg::kFlg] = 0x60;
  regs[dspreg::kMvolL] = 0x40;
  regs[dspreg::kMvolR] = 0xC0;  // negative: above the slider's range
  regs[dspreg::kEvolL] = 128;
  regs[dspreg::kEvolR] = 0;
  presenter.getVolClicked();
  EXPECT_EQ(presenter.volumeSliders(), (std::array<int, 4>{0x40, 127, 128, 0}));
  EXPECT_EQ(view.tips["Slider1"], "64");
  EXPECT_EQ(view.tips["Slider2"].substr(0, 4), "127\n");
  EXPECT_NE(view.tips["Slider2"].find("$C0"), std::string::npos);
  // A value chosen by hand is no longer a clipped reading, so the note about $C0 must go and only
  // the number stays.
  view.values["Slider2"] = 100;
  presenter.valueChanged("Slider2", 100);
  EXPECT_EQ(view.tips["Slider2"], "100");
}

// Get Vol's values stay on the sliders for the songs loaded next, as overrides: the frames say so.
TEST_F(Presenter, VolumeOverridesShowOnTheirFrames) {
  // The star marks a frame with an override on its sliders. The echo registers are left at 0 here,
  // and 0 silences the echo rather than leaving it to the file, so it is marked as well.
  EXPECT_EQ(view.texts["Frame2"], "Master Vol");
  EXPECT_EQ(view.texts["Frame3"], "Echo Vol");
  EXPECT_EQ(view.tips["Frame2"], "");
  auto& regs = presenter.state().DSPRegs;
  regs[dspreg::kFlg] = 0x60;
  regs[dspreg::kMvolL] = regs[dspreg::kMvolR] = 60;
  presenter.getVolClicked();
  EXPECT_EQ(view.texts["Frame2"], "Master Vol*");
  EXPECT_EQ(view.texts["Frame3"], "Echo Vol*") << "0 overrides too";
  EXPECT_NE(view.tips["Frame2"].find("overrides"), std::string::npos);
  // The mark belongs to the pair, so both sliders go back to -1 before the change is reported. The
  // master frame keeps its star because its sliders still hold 60.
  for (const char* s : {"Slider3", "Slider4"}) view.values[s] = -1;
  presenter.valueChanged("Slider4", -1);
  EXPECT_EQ(view.texts["Frame3"], "Echo Vol");
  EXPECT_EQ(view.tips["Frame3"], "");
  EXPECT_EQ(view.texts["Frame2"], "Master Vol*");
}

TEST_F(Presenter, ALoadLocksItsControlsPausesTheMonitorAndGivesTheFocusBack) {
  view.values["HScroll1"] = 250;
  presenter.valueChanged("HScroll1", 250);
  EXPECT_EQ(view.timerPeriod, 250);
  EXPECT_EQ(view.tips["HScroll1"], "Monitor period: 250 ms");

  struct Case {
    const char* focus;
    const char* focusAfter;
  };
  // The first two controls are among those the load disables, so they lose the focus and must get
  // it back. Slider1 stays enabled during a load, so the presenter has nothing to restore and the
  // focus stays as the test left it.
  for (const Case c : {Case{"cmdLoadAPU", "cmdLoadAPU"}, Case{"txtIn2", "txtIn2"}, Case{"Slider1", ""}}) {
    view.focus = c.focus;
    presenter.enablebuttons(false);
    EXPECT_EQ(view.disabled, (std::set<std::string>{"txtIn0", "txtIn1", "txtIn2", "txtIn3", "cmdReset",
                                                    "cmdLoadAPU", "cmdLoadPrev"}));
    EXPECT_EQ(view.timerPeriod, 0);
    view.focus = "";  // a disabled control loses the focus
    presenter.enablebuttons(true);
    EXPECT_TRUE(view.disabled.empty());
    EXPECT_EQ(view.timerPeriod, 250) << "the period outlives the load";
    EXPECT_EQ(view.focus, c.focusAfter);
  }
}

// Every port call throws. Setting the period to 0 after the first failure keeps the message box
// from coming back every 10 ms.
TEST_F(Presenter, AMonitorThatCannotReachThePortParks) {
  port.onCall = [](const PortCall&) { throw KanteloError(48, "Error in loading DLL"); };
  presenter.valueChanged("HScroll1", 10);
  presenter.monitorTick();
  EXPECT_EQ(view.messages, std::vector<std::string>{"Kantelo win: 48 - Error in loading DLL"});
  EXPECT_EQ(view.values["HScroll1"], 0);
  EXPECT_EQ(view.timerPeriod, 0);
}

TEST_F(Presenter, TheGameTagIsTheOneTheFileGaveNotReadBackFromTheWindow) {
  EXPECT_EQ(presenter.gameTag(), "");
  presenter.setTag(TagLabel::Game, "Some Game");
  EXPECT_EQ(view.texts["lblGame"], "  Some Game  ");
  // Changing the label behind the presenter's back shows that gameTag comes from its own copy,
  // which also lacks the two spaces of padding on each side.
  view.texts["lblGame"] = "drawn differently";
  EXPECT_EQ(presenter.gameTag(), "Some Game");
  presenter.setTag(TagLabel::Song, "A Song");
  EXPECT_EQ(view.texts["lblSong"], "  A Song  ");
}

// The notice of a silent sound device never replaces a text the load or the soak check put in
// the status box; it waits for no load and shows once.
TEST_F(Presenter, TheAudioNoticeNeverOverwritesTheLoadsStatus) {
  std::string notice;
  int asked = 0;
  presenter.setAudioNoticeSource([&] {
    ++asked;
    return notice;
  });
  // The source has nothing to say yet, so this tick leaves the box empty and counts as the first
  // of the two questions.
  presenter.meterTick();
  EXPECT_EQ(view.texts["txtUploadSpeed"], "");
  onLoad = [](LoadView& v) { v.setStatusText("Time to Upload: 0.16 seconds"); };
  view.chosenFile = "/a/song.spc";
  presenter.loadClicked();
  notice = "No sound device: the virtual APU plays silently";
  // The box already holds the load's timing, so the notice goes into the tips instead. The next
  // tick must not ask again, which leaves asked at 2.
  presenter.meterTick();
  EXPECT_EQ(view.texts["txtUploadSpeed"], "Time to Upload: 0.16 seconds");
  EXPECT_EQ(view.tips["txtUploadSpeed"], notice);
  EXPECT_EQ(view.tips["Image1"], notice);
  presenter.meterTick();
  EXPECT_EQ(asked, 2) << "asked until it gives a notice";
}

// A notice that arrives during a load is held back, not lost: the first tick after the load shows
// it. The box gets a short text and the tip carries the notice itself.
TEST_F(Presenter, TheAudioNoticeFillsAnEmptyStatusBoxOnce) {
  presenter.setAudioNoticeSource([] { return std::string("silent"); });
  loadRunning = true;
  presenter.meterTick();
  EXPECT_EQ(view.texts["txtUploadSpeed"], "") << "not inside a load";
  loadRunning = false;
  presenter.meterTick();
  EXPECT_EQ(view.texts["txtUploadSpeed"], "No sound device found");
  EXPECT_EQ(view.tips["txtUploadSpeed"], "silent");
}

// The check runs inside initializeClicked, so its pressed state can only be seen from a yield. Esc
// is pressed from there too, and once the call returns the button, the tip and the Esc listening
// must all be back as they were.
TEST_F(Presenter, InitializeStaysDownWhileTheCheckRunsAndEscStopsIt) {
  bool downWhileRunning = false;
  view.onYield = [&] {
    downWhileRunning = view.checked["Initialize"] && view.escapeListened &&
                       view.tips["Initialize"].find("Esc") != std::string::npos &&
                       view.tips["txtUploadSpeed"] == view.tips["Initialize"];
    presenter.escapePressed();
  };
  presenter.initializeClicked();
  EXPECT_TRUE(downWhileRunning);
  EXPECT_FALSE(view.checked["Initialize"]);
  EXPECT_FALSE(view.escapeListened);
  EXPECT_EQ(view.tips["Initialize"], "");
  EXPECT_EQ(view.texts["txtUploadSpeed"], "Parallel port check stopped.");
  presenter.hideClicked();
  EXPECT_EQ(view.hidden, (std::set<std::string>{"cmdHide", "Initialize"}));
}

// The driver's readouts would show the boot ROM's bytes once the APU is reset: the panel goes.
TEST_F(Presenter, ResetApuStopsAndHidesTheDriverPanel) {
  // The poll stops before the panel is hidden, and the port sees a single call, the reset.
  presenter.resetClicked();
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"stop poll", "hide"}));
  EXPECT_EQ(describe(port.calls()), "Reset\n");
}

TEST_F(Presenter, TheLoadControlsForwardToTheLoad) {
  // No file is chosen yet, so the dialog opens but nothing is loaded.
  presenter.clicked("cmdLoadAPU");  // cancelled
  view.chosenFile = "/a/one.spc";
  presenter.clicked("cmdLoadAPU");
  // Loads the remembered path again without asking, which is why three loads go with only two
  // dialogs. Of several dropped files only the first is loaded, and a capital extension is
  // accepted.
  presenter.clicked("cmdLoadPrev");
  presenter.filesDropped({"/b/two.SPC", "/b/three.spc"});
  EXPECT_EQ(loads, (std::vector<std::string>{"/a/one.spc", "/a/one.spc", "/b/two.SPC"}));
  EXPECT_EQ(view.opened, (std::vector<std::string>{"dialog *.sp?", "dialog *.sp?"}));
}

TEST_F(Presenter, TheWaysToTheOtherWindows) {
  // A folder that exists, since a drop is sorted by what its first entry is. The song dropped
  // along with it is neither loaded nor listed by itself.
  const std::filesystem::path folder = ::testing::TempDir();
  presenter.clicked("cmdPlaylist");
  presenter.clicked("cmdVoices");
  // An unknown name must be ignored: it adds nothing to the windows opened.
  presenter.clicked("no such control");
  presenter.filesDropped({folder.string(), "/b/two.spc"});
  presenter.filesDropped({"/b/songs.zip"});
  EXPECT_EQ(view.opened,
            (std::vector<std::string>{"playlist", "voices", "list " + folder.string(), "list /b/songs.zip"}));
  EXPECT_TRUE(loads.empty()) << "a folder or an archive dropped first loads no song";
}

}  // namespace
}  // namespace kantelo
