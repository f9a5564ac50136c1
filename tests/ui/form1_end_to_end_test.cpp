// A corpus file dropped on the main window, uploaded into the in-process virtual APU.

#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/text_format.h"
#include "form1_fixture.h"
#include "player/backends/virtual_apu_port.h"
#include "support/shared_data.h"

namespace kantelo::testing {
namespace {

// Reads the file as one JSON object per line and stops at the first whose "file" field matches.
// With no match it records a failure, which does not stop the test, and returns a null value that
// holds no tags for the caller to read.
nlohmann::json expectedInfo(const std::string& file) {
  std::ifstream in(corpusDir() / "expected_info.jsonl");
  for (std::string line; std::getline(in, line);) {
    auto info = nlohmann::json::parse(line);
    if (info["file"] == file) return info;
  }
  ADD_FAILURE() << "no expected info for " << file;
  return {};
}

std::string label(QWidget& window, const char* name) {
  return window.findChild<QLabel*>(name)->text().toStdString();
}

TEST(TestForm1EndToEnd, ADroppedCorpusFileLoadsOnTheVirtualApu) {
  KANTELO_REQUIRE_SHARED("corpus");
  const std::string name = "chipplayer__kdl3_mission_completed_xid6.spc";
  const std::string path = (corpusDir() / name).string();
  const auto info = expectedInfo(name);

  player::VirtualApuPort port;
  FakeClock clock(0.0, 1e-6);
  Form1 window(port, clock);
  std::vector<std::string> messages;
  // Messages go into the vector instead of a modal box, which would block the test until someone
  // closed it. An empty vector later means the load reported no failure.
  window.setMessageDisplay([&](const std::string&, const std::string& text) { messages.push_back(text); });
  window.show();
  auto* progress = window.findChild<QProgressBar*>("apuLoad");
  auto* loadButton = window.findChild<QPushButton*>("cmdLoadAPU");
  auto* poke0 = window.findChild<QLineEdit*>("txtIn0");
  // Starts true and is only ever ANDed, so a single progress step with either control enabled
  // turns it false for good.
  bool lockedWhileSending = true;
  // The lambda runs directly inside the bar's setValue, so it samples the controls in the middle
  // of the upload, a moment the test could not otherwise observe.
  QObject::connect(progress, &QProgressBar::valueChanged, [&] {
    lockedWhileSending = lockedWhileSending && !loadButton->isEnabled() && !poke0->isEnabled();
  });

  // Returns after the event loop has turned, so the load queued by the drop has already run when
  // the checks below begin.
  dropFiles(window, {path});

  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_TRUE(lockedWhileSending);
  EXPECT_EQ(progress->value(), 65280);
  // The tag labels pad their text with two spaces on each side, so the expected strings are padded
  // in the same way.
  EXPECT_EQ(label(window, "lblGame"), "  " + info["tags"]["game"].get<std::string>() + "  ");
  EXPECT_EQ(label(window, "lblSong"), "  " + info["tags"]["song"].get<std::string>() + "  ");
  EXPECT_EQ(label(window, "lblArtist"), "  " + info["tags"]["artist"].get<std::string>() + "  ");
  for (int i = 0; i < 4; ++i) {
    auto* box = window.findChild<QLineEdit*>(QString("txtIn%1").arg(i));
    EXPECT_EQ(box->text().toStdString(), hexText(info["saved_ports"][i].get<unsigned>())) << "txtIn" << i;
  }
  const QString status = window.findChild<QLineEdit*>("txtUploadSpeed")->text();
  // The elapsed figure is left open; the check covers just the words around it.
  EXPECT_TRUE(status.startsWith("Time to Upload: ") && status.endsWith(" seconds")) << qPrintable(status);
  // The counterpart of lockedWhileSending: the controls a load disables must be usable again once
  // it ends.
  for (const char* control :
       {"cmdReset", "cmdLoadAPU", "cmdLoadPrev", "txtIn0", "txtIn1", "txtIn2", "txtIn3"})
    EXPECT_TRUE(window.findChild<QWidget*>(control)->isEnabled()) << control;
  EXPECT_EQ(window.state().strPrevSPCFile, path);

  // Get Vol shows the volumes the load sent.
  window.findChild<QPushButton*>("Command1")->click();
  const std::string regs = info["dsp_regs"];
  const int volumeRegisters[] = {0x0C, 0x1C, 0x2C, 0x3C};
  for (int i = 0; i < 4; ++i) {
    // The registers are one hex string with two digits each, so register r starts at character 2r:
    // 0x1C is 28, read from characters 56 and 57.
    const int sent = std::stoi(regs.substr(static_cast<std::size_t>(volumeRegisters[i]) * 2, 2), nullptr, 16);
    EXPECT_EQ(window.presenter().volumeSliders()[static_cast<std::size_t>(i)], sent) << "Slider" << i + 1;
  }

  // Load Previous uploads the dropped file again.
  window.presenter().setTag(TagLabel::Song, "");
  // The drop already filled these two, so they are blanked first; otherwise the old values would
  // satisfy the checks even if the second load did nothing.
  poke0->clear();
  // No events are processed between this click and the checks, so this load has to finish inside
  // the click, unlike the queued one after a drop.
  window.findChild<QPushButton*>("cmdLoadPrev")->click();
  EXPECT_EQ(messages, std::vector<std::string>{});
  EXPECT_EQ(label(window, "lblSong"), "  " + info["tags"]["song"].get<std::string>() + "  ");
  EXPECT_EQ(poke0->text().toStdString(), hexText(info["saved_ports"][0].get<unsigned>()));
}

}  // namespace
}  // namespace kantelo::testing
