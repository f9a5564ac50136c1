// The main window as designed: every control's kind, caption, place, initial value and range.

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <optional>

#include "control/window_layouts.h"
#include "form1_fixture.h"
#include "ui/fit_text.h"
#include "ui/frm_to_p.h"
#include "ui/interval_timer.h"

namespace kantelo::testing {
namespace {

// The Qt class each kind of control is.
const char* qtClass(ControlKind kind) {
  switch (kind) {
    // These three share one Qt class, so the class check cannot tell them apart; the picture's
    // size and the tags' borders are checked separately in the test.
    case ControlKind::Picture:
    case ControlKind::Label:
    case ControlKind::Tag:
      return "QLabel";
    case ControlKind::TextBox:
      return "QLineEdit";
    // The namespace is needed because inherits() compares against the full name in the
    // meta-object.
    case ControlKind::PokeBox:
      return "kantelo::PokeBox";
    case ControlKind::ScriptBox:
      return "QPlainTextEdit";
    case ControlKind::Button:
    case ControlKind::Toggle:
      return "QPushButton";
    case ControlKind::ScrollBar:
      return "QScrollBar";
    case ControlKind::Progress:
      return "QProgressBar";
    case ControlKind::Slider:
      return "QSlider";
    case ControlKind::Frame:
      return "QGroupBox";
    case ControlKind::Option:
      return "QRadioButton";
    case ControlKind::CheckBox:
      return "QCheckBox";
    case ControlKind::ComboBox:
      return "QComboBox";
    case ControlKind::List:
      return "QTreeWidget";
  }
  // No class has an empty name, so inherits() returns false for a kind not listed above and the
  // layout check fails instead of passing unnoticed.
  return "";
}

// Qt has no common getter for captions, so the classes are tried in turn; QAbstractButton covers
// push buttons, radio buttons and check boxes alike. Anything else, such as a slider, gives a null
// string, which compares equal to an empty caption in the table.
QString textOf(QObject* o) {
  if (auto* w = qobject_cast<QLabel*>(o)) return w->text();
  if (auto* w = qobject_cast<QLineEdit*>(o)) return w->text();
  if (auto* w = qobject_cast<QAbstractButton*>(o)) return w->text();
  if (auto* w = qobject_cast<QGroupBox*>(o)) return w->title();
  if (auto* w = qobject_cast<QPlainTextEdit*>(o)) return w->toPlainText();
  return {};
}

// QAbstractSlider covers both sliders and scroll bars. A progress bar has no steps, so those two
// fields keep the defaults of LayoutRange, and its row in the table must hold the same. A widget
// of another class records a failure and yields zeros, so the remaining rows are still checked.
LayoutRange rangeOf(QWidget* w) {
  if (auto* s = qobject_cast<QAbstractSlider*>(w))
    return {s->minimum(), s->maximum(), s->value(), s->singleStep(), s->pageStep()};
  if (auto* p = qobject_cast<QProgressBar*>(w)) return {p->minimum(), p->maximum(), p->value()};
  ADD_FAILURE() << "no range: " << qPrintable(w->objectName());
  return {0, 0, 0};
}

using TestForm1Layout = Form1Fixture;

TEST_F(TestForm1Layout, EveryControlAsDesigned) {
  // Has to come before the loop: a child's isVisible() stays false until its window is shown.
  window.show();
  EXPECT_EQ(window.objectName(), "form1");
  EXPECT_EQ(window.windowTitle(), "Kantelo Win");
  EXPECT_EQ(window.size(), QSize(kForm1Width, kForm1Height));
  EXPECT_TRUE(window.acceptDrops());
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(control<QLabel>("Image1")->pixmap().size(), QSize(32, 32));

  for (const LayoutRow& row : kForm1Layout) {
    // Adds the row's name to any failure in this pass, since the checks below do not name the
    // control themselves.
    SCOPED_TRACE(row.name);
    auto* w = window.findChild<QWidget*>(row.name);
    // Fatal, because the lines below dereference w.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->inherits(qtClass(row.kind))) << w->metaObject()->className();
    EXPECT_EQ(w->parentWidget()->objectName(), row.parent);
    EXPECT_EQ(textOf(w), row.text);
    // The position is relative to the parent checked just above, so a control inside a frame is
    // placed from the frame's corner, not the window's.
    EXPECT_EQ(w->pos(), QPoint(row.geometry.x, row.geometry.y));
    // A width of 0 in the table marks a control that sizes itself to its content. Its size depends
    // on the font, so it is compared with the size hint instead of fixed numbers.
    if (row.geometry.width > 0) {
      EXPECT_EQ(w->size(), QSize(row.geometry.width, row.geometry.height));
    } else {
      EXPECT_EQ(w->size(), w->sizeHint());
    }
    if (row.range) {
      const LayoutRange r = rangeOf(w);
      EXPECT_EQ(r.minimum, row.range->minimum);
      EXPECT_EQ(r.maximum, row.range->maximum);
      EXPECT_EQ(r.value, row.range->value);
      EXPECT_EQ(r.singleStep, row.range->singleStep);
      EXPECT_EQ(r.pageStep, row.range->pageStep);
    }
    // The cast also matches classes derived from QLineEdit. A box with no limit of its own reports
    // Qt's default of 32767, so its row must carry that number.
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(box->maxLength(), row.maxLength);
    }
    // The checked field is compared for radio buttons alone; setting it on a row of another kind
    // has no effect here.
    if (auto* option = qobject_cast<QRadioButton*>(w)) {
      EXPECT_EQ(option->isChecked(), row.checked);
    }
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isVisible());
  }

  // The playlist window's button.
  auto* playlist = control<QPushButton>("cmdPlaylist");
  EXPECT_EQ(playlist->text(), "Playlist...");
  EXPECT_EQ(playlist->geometry(), QRect(488, 264, 65, 25));
  EXPECT_TRUE(playlist->isVisible());
  // The verified upload's box, off until asked for, its tooltip telling what it costs, and last
  // in the focus chain.
  auto* verify = control<QCheckBox>("chkVerifyUpload");
  EXPECT_EQ(verify->text(), "Verify upload");
  EXPECT_EQ(verify->geometry(), QRect(416, 160, 137, 17));
  EXPECT_FALSE(verify->isChecked());
  EXPECT_EQ(verify->toolTip().toStdString(), form1::kVerifyUploadTip);
  EXPECT_FALSE(window.state().verifyUpload);
  EXPECT_EQ(playlist->nextInFocusChain(), verify);
  // Clicked twice to see the state follow the box in both directions, which also leaves it off as
  // it was found.
  verify->click();
  EXPECT_TRUE(window.state().verifyUpload);
  verify->click();
  EXPECT_FALSE(window.state().verifyUpload);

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
  // Enabled is a flag of the presenter, separate from whether the timer runs. With the flag
  // already set, giving the period bar a value above 0 is enough to start the monitor.
  EXPECT_TRUE(window.presenter().monitorEnabled());
  EXPECT_EQ(monitor->period(), 0);
  EXPECT_FALSE(monitor->isActive());
  auto* meter = window.findChild<QTimer*>("Timer1");
  ASSERT_NE(meter, nullptr);
  EXPECT_TRUE(meter->isActive());
  EXPECT_EQ(meter->interval(), 100);

  // Window loaded: no overrides and "No" chosen.
  EXPECT_EQ(window.presenter().volumeSliders(), (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(window.state().EchoClearMode, EchoClear::No);
  EXPECT_EQ(window.state().strPrevSPCFile, "");
}

// The longest texts the status boxes get fit whole in their fixed places, with the desktop's font
// and with one half as large again (what 144 dpi gives a layout placed at 96 dpi).
TEST(TestForm1Texts, StatusTextsFitWholeAtEachFontSize) {
  // The font is set for the whole application, so it is kept here and put back at the end; later
  // tests in the same process would otherwise measure with the enlarged one.
  const QFont desktop = QApplication::font();
  for (const qreal scale : {1.0, 1.5}) {
    QFont font = desktop;
    // Scaled from the desktop font on each pass, so the factors do not build on each other: 9
    // points gives 9, then 13.5.
    font.setPointSizeF(desktop.pointSizeF() * scale);
    // Set before the two windows are built, so each pass measures windows constructed entirely
    // under this font size.
    QApplication::setFont(font);
    FakePort port;
    FakeClock clock{0.0, 0.001};
    Form1 window(port, clock);
    FrmToP panel(port, clock, [] { return std::string(); });
    // Pairs each box with sample texts at the long end of what it shows, such as 255 for a count.
    // The windows are never shown; widths come from font metrics alone.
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
      // Measured in the font the box ended up with, not the one set above, so a box that was given
      // a smaller font is judged by that. A text exactly as wide as the room still counts as
      // fitting.
      for (const QString& text : texts)
        EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(text), textRoom(*box))
            << qPrintable(box->objectName()) << " at x" << scale << ": " << qPrintable(text);
    }
  }
  QApplication::setFont(desktop);
}

}  // namespace
}  // namespace kantelo::testing
