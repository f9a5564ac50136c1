/*
 * Turns layout rows into Qt widgets: each is made under its parent, then named, placed and sized.
 * Parents are looked up by object name among the widgets that already exist, so a frame's row must
 * come before the rows it holds. What depends on the kind of control is set while making it; name
 * and geometry are set afterwards, in one place for every kind. The parent owns the new widget, so
 * nothing here deletes one.
 */
#include "ui/control_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>

#include "ui/poke_box.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

// For names and captions in the rows. Column headings of a list are read as UTF-8 instead.
QString latin1(const char* text) {
  return QString::fromLatin1(text);
}

// Orientation from the place: wider than tall lies down.
Qt::Orientation orientationOf(const LayoutRow& row) {
  return row.geometry.width > row.geometry.height ? Qt::Horizontal : Qt::Vertical;
}

void applyRange(QAbstractSlider& s, const LayoutRange& range) {
  // The range goes first, because setValue clamps to the range in force: under Qt's default of
  // 0-99, a value of 200 would end up as 99.
  s.setRange(range.minimum, range.maximum);
  s.setValue(range.value);
  s.setSingleStep(range.singleStep);
  s.setPageStep(range.pageStep);
}

// Returns the control without name or position. A new ControlKind needs its own case here, since
// buildControls dereferences the result.
QWidget* make(const LayoutRow& row, QWidget* parent, SliderMinimum sliders) {
  switch (row.kind) {
    case ControlKind::Picture: {
      auto* picture = new QLabel(parent);
      picture->setPixmap(programPixmap(row.geometry.width));
      return picture;
    }
    case ControlKind::Label:
      return new QLabel(latin1(row.text), parent);
    case ControlKind::Tag: {
      auto* tag = new QLabel(latin1(row.text), parent);
      tag->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return tag;
    }
    case ControlKind::TextBox:
    case ControlKind::PokeBox: {
      auto* box = row.kind == ControlKind::PokeBox ? new PokeBox(parent) : new QLineEdit(parent);
      box->setText(latin1(row.text));
      box->setMaxLength(row.maxLength);
      // Files dropped on the box reach the window's drop handler: the box would swallow the path
      // that file managers offer as text beside the file.
      box->setAcceptDrops(false);
      return box;
    }
    case ControlKind::ScriptBox: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      // A scroll area gets its drag events through its viewport, a widget with a drop setting of
      // its own, so both have to decline before a dropped file can reach the window.
      edit->setAcceptDrops(false);
      edit->viewport()->setAcceptDrops(false);
      return edit;
    }
    case ControlKind::Button:
    case ControlKind::Toggle: {
      auto* button = new QPushButton(latin1(row.text), parent);
      button->setCheckable(row.kind == ControlKind::Toggle);
      return button;
    }
    case ControlKind::ScrollBar: {
      auto* bar = new QScrollBar(orientationOf(row), parent);
      if (row.range) applyRange(*bar, *row.range);
      return bar;
    }
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(parent);
      if (row.range) {
        bar->setRange(row.range->minimum, row.range->maximum);
        bar->setValue(row.range->value);
      }
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::Slider: {
      auto* slider = new QSlider(orientationOf(row), parent);
      if (row.range) {
        applyRange(*slider, *row.range);
        // An interval of zero leaves the slider without tick marks.
        if (row.range->tickInterval > 0) {
          slider->setTickPosition(QSlider::TicksBelow);
          slider->setTickInterval(row.range->tickInterval);
        }
      }
      // Qt draws a vertical slider's minimum at the bottom. Inverting the appearance moves it to
      // the top, and inverting the controls turns keys and wheel round with it; with the first
      // alone, the up key would move the handle down.
      if (slider->orientation() == Qt::Vertical && sliders == SliderMinimum::Top) {
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
      }
      return slider;
    }
    case ControlKind::Frame:
      return new QGroupBox(latin1(row.text), parent);
    case ControlKind::Option: {
      auto* option = new QRadioButton(latin1(row.text), parent);
      // Qt makes radio buttons under one parent exclusive, so if several rows of a frame are
      // checked, the last one stays checked.
      option->setChecked(row.checked);
      return option;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(latin1(row.text), parent);
      box->setChecked(row.checked);
      return box;
    }
    case ControlKind::ComboBox: {
      // A box to type in over the list; a typed name is no item.
      auto* box = new QComboBox(parent);
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::NoInsert);
      return box;
    }
    case ControlKind::List: {
      auto* list = new QTreeWidget(parent);
      // One string carries all headings, separated by tabs: "A\tB" makes two columns, and an empty
      // text makes one with a blank heading.
      const QStringList columns = QString::fromUtf8(row.text).split('\t');
      list->setColumnCount(static_cast<int>(columns.size()));
      list->setHeaderLabels(columns);
      list->setRootIsDecorated(false);
      list->setAllColumnsShowFocus(true);
      // Lets the view measure one row for all, which holds only while every row has the same
      // height.
      list->setUniformRowHeights(true);
      list->header()->setStretchLastSection(false);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return list;
    }
  }
  return nullptr;
}

}  // namespace

void buildControls(QWidget& window, std::span<const LayoutRow> rows, SliderMinimum sliders) {
  for (const LayoutRow& row : rows) {
    // findChild searches below the window but not the window itself, hence the comparison first. A
    // name that matches nothing gives a null parent, and the control would become a separate
    // top-level window.
    QWidget* parent =
        latin1(row.parent) == window.objectName() ? &window : window.findChild<QWidget*>(latin1(row.parent));
    QWidget* w = make(row, parent, sliders);
    w->setObjectName(latin1(row.name));
    // Relative to the parent, so a control in a frame counts from the frame's corner.
    w->move(row.geometry.x, row.geometry.y);
    // A width of zero asks for a size that fits the text, and the row's height is then ignored.
    // The property lets widgets::setText fit a label again when its text changes.
    if (row.geometry.width > 0) {
      w->resize(row.geometry.width, row.geometry.height);
    } else {
      w->adjustSize();  // sized to its text
      w->setProperty(kSizedToText, true);
    }
  }
}

}  // namespace kantelo
