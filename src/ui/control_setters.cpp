/*
 * Sets and reads controls through plain QWidget references, so callers need no Qt widget classes.
 * Most functions find the real class with qobject_cast and use that class's own call; a kind
 * without a branch is left as it is, or reads as an empty string or 0. The checked state and the
 * list items use an unchecked cast instead, so the caller must pass a button or a combo box there.
 */
#include "ui/control_setters.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolTip>

#include "ui/control_factory.h"

namespace kantelo::widgets {

namespace {

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

void setText(QWidget& widget, const std::string& text) {
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    label->setText(qs(text));
    // Labels with a width in their layout row lack the property and keep their size whatever the
    // text.
    if (label->property(kSizedToText).toBool()) label->adjustSize();
  } else if (auto* box = qobject_cast<QLineEdit*>(&widget)) {
    box->setText(qs(text));
    box->setCursorPosition(0);  // shown from its start, as a long one is cut at its end
  } else if (auto* frame = qobject_cast<QGroupBox*>(&widget)) {
    frame->setTitle(qs(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    button->setText(qs(text));
  } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    // Changes the typed text only; the list and its current index stay.
    combo->setEditText(qs(text));
  }
}

// Reads line edits and classes derived from them; a combo box or label gives an empty string.
std::string text(const QWidget& widget) {
  if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) return box->text().toStdString();
  return {};
}

void setToolTip(QWidget& widget, const std::string& text) {
  widget.setToolTip(qs(text));
  // While it is being dragged, a slider shows its reading at once.
  if (auto* slider = qobject_cast<QAbstractSlider*>(&widget); slider && slider->isSliderDown())
    QToolTip::showText(QCursor::pos(), qs(text), slider);
}

void setChecked(QWidget& widget, bool checked) {
  // Qt keeps the checked option of a group checked when told to uncheck it.
  static_cast<QAbstractButton&>(widget).setChecked(checked);
}

bool isChecked(const QWidget& widget) {
  return static_cast<const QAbstractButton&>(widget).isChecked();
}

// Set the range before the value: a slider clamps a value outside its range, and a progress bar
// ignores it. For a combo box the value is an item index, with -1 for no selection.
void setValue(QWidget& widget, int value) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(&widget)) {
    slider->setValue(value);
  } else if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
    bar->setValue(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
    combo->setCurrentIndex(value);
  }
}

// A combo box without a selection gives -1, so 0 is its first item.
int value(const QWidget& widget) {
  if (const auto* slider = qobject_cast<const QAbstractSlider*>(&widget)) return slider->value();
  if (const auto* bar = qobject_cast<const QProgressBar*>(&widget)) return bar->value();
  if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) return combo->currentIndex();
  return 0;
}

// A slider pulls its current value into the new range, so 80 becomes 50 under 0-50; a progress bar
// whose value falls outside is reset.
void setRange(QWidget& widget, int minimum, int maximum) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(&widget)) {
    slider->setRange(minimum, maximum);
  } else if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
    bar->setRange(minimum, maximum);
  }
}

void setItems(QWidget& widget, const std::vector<std::string>& items) {
  auto& combo = static_cast<QComboBox&>(widget);
  combo.clear();
  for (const std::string& item : items) combo.addItem(qs(item));
  // Adding to an empty combo box makes the first item current, so the selection and the text are
  // cleared afterwards. A text to be shown must be set after this call.
  combo.setCurrentIndex(-1);
  combo.setEditText(QString());
}

}  // namespace kantelo::widgets
