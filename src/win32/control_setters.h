#pragma once
// ControlView over a native window's controls, each found by its name: one implementation of the
// presenters' setters for every Win32 window, mixed into the window's own view.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/control_view.h"
#include "win32/control_factory.h"
#include "win32/controls.h"

namespace kantelo::win32 {

// View is a window's view interface (a ControlView); the window derived from this lays its
// controls out into namedControls_, makes its tooltips and implements the rest of View.
template <class View>
class ControlSetters : public View {
 public:
  // A control by its name (txtIn0, cmdLoadAPU, ...), or null.
  HWND control(std::string_view name) const { return namedControls_.find(name); }
  std::string controlName(HWND control) const { return namedControls_.nameOf(control); }
  // A tooltip's text, empty when the control has none.
  std::string toolTip(HWND control) const { return toolTips_->text(control); }

  void setText(std::string_view name, const std::string& text) override {
    setControlText(control(name), text);
  }
  std::string text(std::string_view name) const override { return windowText(control(name)); }
  void setToolTip(std::string_view name, const std::string& text) override {
    toolTips_->set(control(name), text);
  }
  void setEnabled(std::string_view name, bool enabled) override { EnableWindow(control(name), enabled); }
  void setVisible(std::string_view name, bool visible) override {
    ShowWindow(control(name), visible ? SW_SHOW : SW_HIDE);
  }
  void setChecked(std::string_view name, bool checked) override { setControlChecked(control(name), checked); }
  bool isChecked(std::string_view name) const override {
    return SendMessageW(control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void setValue(std::string_view name, int value) override { setControlValue(control(name), value); }
  int value(std::string_view name) const override { return controlValue(control(name)); }
  void setRange(std::string_view name, int minimum, int maximum) override {
    setControlRange(control(name), minimum, maximum);
  }
  void setItems(std::string_view name, const std::vector<std::string>& items) override {
    setControlItems(control(name), items);
  }
  std::string focusedControl() const override { return namedControls_.nameOf(GetFocus()); }
  void setFocus(std::string_view name) override { SetFocus(control(name)); }

 protected:
  NamedControls namedControls_;
  std::unique_ptr<ToolTips> toolTips_;
};

}  // namespace kantelo::win32
