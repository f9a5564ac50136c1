#pragma once
// ControlView over a Qt window's widgets, each found by its object name: one implementation of the
// presenters' setters for every Qt window, mixed into the window's own view.

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_view.h"

namespace kantelo {

// What the setters do to one widget, whatever its kind.
namespace widgets {
void setText(QWidget& widget, const std::string& text);
std::string text(const QWidget& widget);
void setToolTip(QWidget& widget, const std::string& text);
void setChecked(QWidget& widget, bool checked);
bool isChecked(const QWidget& widget);
void setValue(QWidget& widget, int value);
int value(const QWidget& widget);
void setRange(QWidget& widget, int minimum, int maximum);
void setItems(QWidget& widget, const std::vector<std::string>& items);
}  // namespace widgets

// View is a window's view interface (a ControlView); the window derived from this implements the
// rest of it.
template <class View>
class ControlSetters : public View {
 public:
  explicit ControlSetters(QWidget& root) : root_(root) {}

  void setText(std::string_view control, const std::string& text) override {
    widgets::setText(*widget(control), text);
  }
  std::string text(std::string_view control) const override { return widgets::text(*widget(control)); }
  void setToolTip(std::string_view control, const std::string& text) override {
    widgets::setToolTip(*widget(control), text);
  }
  void setEnabled(std::string_view control, bool enabled) override { widget(control)->setEnabled(enabled); }
  void setVisible(std::string_view control, bool visible) override { widget(control)->setVisible(visible); }
  void setChecked(std::string_view control, bool checked) override {
    widgets::setChecked(*widget(control), checked);
  }
  bool isChecked(std::string_view control) const override { return widgets::isChecked(*widget(control)); }
  void setValue(std::string_view control, int value) override { widgets::setValue(*widget(control), value); }
  int value(std::string_view control) const override { return widgets::value(*widget(control)); }
  void setRange(std::string_view control, int minimum, int maximum) override {
    widgets::setRange(*widget(control), minimum, maximum);
  }
  void setItems(std::string_view control, const std::vector<std::string>& items) override {
    widgets::setItems(*widget(control), items);
  }
  std::string focusedControl() const override {
    const QWidget* focus = root_.focusWidget();
    return focus ? focus->objectName().toStdString() : std::string();
  }
  void setFocus(std::string_view control) override { widget(control)->setFocus(Qt::OtherFocusReason); }

 protected:
  // The window's control of that name; every name a presenter uses has one.
  QWidget* widget(std::string_view control) const {
    return root_.findChild<QWidget*>(
        QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size())));
  }

 private:
  QWidget& root_;
};

}  // namespace kantelo
