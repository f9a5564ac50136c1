// The main window as designed: every control's kind, caption, place, initial value and range.

#include <QAbstractSlider>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <optional>

#include "form1_fixture.h"
#include "ui/fit_text.h"
#include "ui/frm_to_p.h"
#include "ui/interval_timer.h"

namespace kantelo::testing {
namespace {

struct Range {
  int minimum, maximum, value;
  int singleStep = 0, pageStep = 0;  // 0: not a scroll bar or slider
};

struct ControlRow {
  const char* name;
  const char* kind;    // the Qt class it is
  const char* parent;  // the window, or the frame it sits in
  const char* text;    // caption or initial text
  QRect geometry;      // a width of 0: sized to its text, only the place is fixed
  std::optional<Range> range = std::nullopt;
  int maxLength = 32767;  // text boxes
  bool checked = false;   // option buttons
};

QString textOf(QObject* o) {
  if (auto* w = qobject_cast<QLabel*>(o)) return w->text();
  if (auto* w = qobject_cast<QLineEdit*>(o)) return w->text();
  if (auto* w = qobject_cast<QAbstractButton*>(o)) return w->text();
  if (auto* w = qobject_cast<QGroupBox*>(o)) return w->title();
  if (auto* w = qobject_cast<QPlainTextEdit*>(o)) return w->toPlainText();
  return {};
}

Range rangeOf(QWidget* w) {
  if (auto* s = qobject_cast<QAbstractSlider*>(w))
    return {s->minimum(), s->maximum(), s->value(), s->singleStep(), s->pageStep()};
  if (auto* p = qobject_cast<QProgressBar*>(w)) return {p->minimum(), p->maximum(), p->value()};
  ADD_FAILURE() << "no range: " << qPrintable(w->objectName());
  return {0, 0, 0};
}

using TestForm1Layout = Form1Fixture;

TEST_F(TestForm1Layout, EveryControlAsDesigned) {
  const Range volume{-1, 127, -1, 1, 5};
  const ControlRow rows[] = {
      {"Image1", "QLabel", "form1", "", {0, 0, 32, 32}},
      // Port panel
      {"Label2", "QLabel", "form1", "$2140", {40, 32, 0, 0}},
      {"Label3", "QLabel", "form1", "$2141", {40, 56, 0, 0}},
      {"Label1", "QLabel", "form1", "$2142", {40, 80, 0, 0}},
      {"Label4", "QLabel", "form1", "$2143", {40, 104, 0, 0}},
      {"txtIn0", "QLineEdit", "form1", "", {80, 24, 41, 25}, {}, 2},
      {"txtIn1", "QLineEdit", "form1", "", {80, 48, 41, 25}, {}, 2},
      {"txtIn2", "QLineEdit", "form1", "", {80, 72, 41, 25}, {}, 2},
      {"txtIn3", "QLineEdit", "form1", "", {80, 96, 41, 25}, {}, 2},
      {"txtOut0", "QLineEdit", "form1", "", {120, 24, 41, 25}},
      {"txtOut1", "QLineEdit", "form1", "", {120, 48, 41, 25}},
      {"txtOut2", "QLineEdit", "form1", "", {120, 72, 41, 25}},
      {"txtOut3", "QLineEdit", "form1", "", {120, 96, 41, 25}},
      {"HScroll1", "QScrollBar", "form1", "", {192, 24, 209, 17}, Range{0, 1000, 0, 1, 1}},
      // Load row and progress
      {"cmdReset", "QPushButton", "form1", "Reset APU", {168, 96, 65, 25}},
      {"cmdLoadAPU", "QPushButton", "form1", "Load APU", {240, 96, 65, 25}},
      {"cmdLoadPrev", "QPushButton", "form1", "Load Previous", {312, 96, 89, 25}},
      {"apuLoad", "QProgressBar", "form1", "", {16, 128, 385, 17}, Range{0, 65535, 0}},
      // Tags
      {"Label5", "QLabel", "form1", "Game:", {24, 160, 0, 0}},
      {"lblGame", "QLabel", "form1", "Game:", {80, 160, 0, 0}},
      {"Label6", "QLabel", "form1", "Song:", {24, 184, 0, 0}},
      {"lblSong", "QLabel", "form1", "Game:", {80, 184, 0, 0}},
      {"Label7", "QLabel", "form1", "Artist:", {24, 208, 0, 0}},
      {"lblArtist", "QLabel", "form1", "Game:", {80, 208, 0, 0}},
      // Status boxes and script box
      {"txtReadSpeed", "QLineEdit", "form1", "Text1", {32, 232, 89, 19}},
      {"txtUploadSpeed", "QLineEdit", "form1", "", {128, 232, 209, 19}},
      {"Text1", "QPlainTextEdit", "form1", "", {16, 256, 193, 65}},
      // Echo-region choice
      {"Frame1", "QGroupBox", "form1", "Echo Region Clear", {224, 256, 185, 65}},
      {"Option1", "QRadioButton", "Frame1", "Yes", {16, 16, 57, 17}},
      {"Option2", "QRadioButton", "Frame1", "No", {16, 40, 57, 17}, {}, 32767, true},
      {"Option3", "QRadioButton", "Frame1", "Auto", {104, 16, 57, 17}},
      // Volume overrides
      {"Frame2", "QGroupBox", "form1", "Master Vol", {408, 16, 73, 129}},
      {"Slider1", "QSlider", "Frame2", "", {8, 16, 25, 105}, volume},
      {"Slider2", "QSlider", "Frame2", "", {40, 16, 25, 105}, volume},
      {"Frame3", "QGroupBox", "form1", "Echo Vol", {488, 16, 73, 129}},
      {"Slider3", "QSlider", "Frame3", "", {8, 16, 25, 105}, Range{-1, 128, -1, 1, 5}},
      {"Slider4", "QSlider", "Frame3", "", {40, 16, 25, 105}, volume},
      {"Command1", "QPushButton", "form1", "Get Vol", {496, 296, 57, 25}},
      // Soak check
      {"cmdHide", "QPushButton", "form1", "Hide", {416, 264, 65, 25}},
      {"Initialize", "QPushButton", "form1", "Initialize", {416, 296, 65, 25}},
      // The way to the playlist window
      {"cmdPlaylist", "QPushButton", "form1", "Playlist...", {488, 264, 65, 25}},
  };

  window.show();
  EXPECT_EQ(window.objectName(), "form1");
  EXPECT_EQ(window.windowTitle(), "Kantelo Win");
  EXPECT_EQ(window.size(), QSize(569, 324));
  EXPECT_TRUE(window.acceptDrops());
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(control<QLabel>("Image1")->pixmap().size(), QSize(32, 32));

  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto* w = window.findChild<QWidget*>(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(row.kind)) << w->metaObject()->className();
    EXPECT_EQ(w->parentWidget()->objectName(), row.parent);
    EXPECT_EQ(textOf(w), row.text);
    EXPECT_EQ(w->pos(), row.geometry.topLeft());
    if (row.geometry.width() > 0) {
      EXPECT_EQ(w->size(), row.geometry.size());
    } else {
      EXPECT_EQ(w->size(), w->sizeHint());
    }
    if (row.range) {
      const Range r = rangeOf(w);
      EXPECT_EQ(r.minimum, row.range->minimum);
      EXPECT_EQ(r.maximum, row.range->maximum);
      EXPECT_EQ(r.value, row.range->value);
      EXPECT_EQ(r.singleStep, row.range->singleStep);
      EXPECT_EQ(r.pageStep, row.range->pageStep);
    }
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(box->maxLength(), row.maxLength);
    }
    if (auto* option = qobject_cast<QRadioButton*>(w)) {
      EXPECT_EQ(option->isChecked(), row.checked);
    }
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isVisible());
  }

  // The three tag labels wear a border; the other labels do not.
  for (const char* tag : {"lblGame", "lblSong", "lblArtist"}) {
    EXPECT_NE(control<QLabel>(tag)->frameShape(), QFrame::NoFrame) << tag;
  }
  EXPECT_EQ(control<QLabel>("Label5")->frameShape(), QFrame::NoFrame);
  // The script box scrolls vertically.
  EXPECT_EQ(control<QPlainTextEdit>("Text1")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Option buttons of one group.
  EXPECT_TRUE(control<QRadioButton>("Option1")->autoExclusive());

  // Timers: the monitor enabled but idle at interval 0, the meter running at 100 ms.
  auto* monitor = window.findChild<IntervalTimer*>("tmrReadport");
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isEnabled());
  EXPECT_EQ(monitor->period(), 0);
  EXPECT_FALSE(monitor->isActive());
  auto* meter = window.findChild<QTimer*>("Timer1");
  ASSERT_NE(meter, nullptr);
  EXPECT_TRUE(meter->isActive());
  EXPECT_EQ(meter->interval(), 100);

  // Window loaded: no overrides and "No" chosen.
  EXPECT_EQ(window.volumeSliders(), (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(window.state().EchoClearMode, kEchoClearNo);
  EXPECT_EQ(window.state().strPrevSPCFile, "");
}

// The longest texts the status boxes get fit whole in their fixed places, with the desktop's font
// and with one half as large again (what 144 dpi gives a layout placed at 96 dpi).
TEST(TestForm1Texts, StatusTextsFitWholeAtEachFontSize) {
  const QFont desktop = QApplication::font();
  for (const qreal scale : {1.0, 1.5}) {
    QFont font = desktop;
    font.setPointSizeF(desktop.pointSizeF() * scale);
    QApplication::setFont(font);
    FakePort port;
    FakeClock clock{0.0, 0.001};
    Form1 window(port, clock);
    FrmToP panel(port, clock, [] { return std::string(); });
    const std::pair<QWidget*, QStringList> boxes[] = {
        {window.findChild<QLineEdit*>("txtUploadSpeed"),
         {"Time to Upload: 0.08058633 seconds", "15.99999  seconds to go.", "Parallel port check stopped.",
          "Get Vol: no file read yet", "No sound device found"}},
        {window.findChild<QLineEdit*>("txtReadSpeed"), {"1234567 B/s"}},
        {panel.findChild<QLabel*>("lblStatus"), {"No answer to command 29"}},
        {panel.findChild<QLabel*>("lblLoop"), {"Loop Count: 255"}},
        {panel.findChild<QLabel*>("lblPattern"), {"Pattern #: 255"}}};
    for (const auto& [box, texts] : boxes) {
      ASSERT_NE(box, nullptr);
      for (const QString& text : texts)
        EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(text), textRoom(*box))
            << qPrintable(box->objectName()) << " at x" << scale << ": " << qPrintable(text);
    }
  }
  QApplication::setFont(desktop);
}

}  // namespace
}  // namespace kantelo::testing
