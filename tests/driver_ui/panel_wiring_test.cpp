// The main window, the real load, the virtual APU with the driver model, and the panel: the panel
// appears after a driver song, shows the driver's status, hides after any other song and goes when
// the main window closes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "driver/driver_rig.h"
#include "ui/form1.h"
#include "ui/frm_to_p.h"

namespace kantelo {
namespace {

FrmToP* findPanel() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "frmToP") return qobject_cast<FrmToP*>(w);
  }
  return nullptr;
}

struct PanelWiring : ::testing::Test {
  player::VirtualApuPort link;
  test::PacedPort port{link};
  test::ApuClock clock{link.apu()};
  kantelo::testing::TempDir dir;
  std::vector<std::string> messages;
  std::unique_ptr<Form1> window = std::make_unique<Form1>(
      port, clock, [](ApuPortLibrary& p, LoadView& view, DriverHandover& driver, MainState& state, Clock& c) {
        auto loader = std::make_shared<Loader>(p, view, driver, state, c);
        return MainCommands::Load{[loader](const std::string& path) { loader->LoadAPU(path); },
                                  [loader] { return loader->busy(); }};
      });

  PanelWiring() {
    window->setMessageDisplay(
        [this](const std::string&, const std::string& text) { messages.push_back(text); });
  }
  void loadPrevious(const test::DriverModelSetup& setup) {
    const std::string path = (dir / (setup.game + ".spc")).string();
    test::driverModelFile(setup).write(path);
    window->state().strPrevSPCFile = path;
    QTest::mouseClick(window->findChild<QPushButton*>("cmdLoadPrev"), Qt::LeftButton);
    ASSERT_TRUE(messages.empty()) << messages.front();
  }
};

TEST_F(PanelWiring, DriverSongShowsThePanelWithALiveStatus) {
  EXPECT_EQ(findPanel(), nullptr) << "created on first use";
  loadPrevious({.game = "Star Ocean", .pattern = 7, .tact = 11, .loops = 3});
  FrmToP* panel = findPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->pollTimer()->isActive()) << "the load's unlock leaves the poll running";
  // The poll ticks every 25 ms; on a busy machine the first answers may take a few ticks more.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return panel->findChild<QLabel*>("lblPattern")->text() == "Pattern #: 7"; }, 5000));
  EXPECT_EQ(panel->findChild<QLabel*>("lblPattern")->text(), "Pattern #: 7");
  EXPECT_EQ(panel->findChild<QLabel*>("lblLoop")->text(), "Loop Count: 3");
  EXPECT_TRUE(panel->findChild<QRadioButton*>("optTACT10")->isChecked());

  loadPrevious({.game = "Some Other Game"});
  EXPECT_EQ(findPanel(), panel) << "hidden, not closed";
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(panel->pollTimer()->isActive()) << "the next load stopped the poll";

  window->close();
  EXPECT_EQ(findPanel(), nullptr) << "unloaded with the main window";
}

}  // namespace
}  // namespace kantelo
