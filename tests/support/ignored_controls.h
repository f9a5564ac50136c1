#pragma once
// A presenter test's window that takes every control setter and keeps nothing: a fake view derives
// from it and overrides only what its test looks at.

#include <string>
#include <string_view>
#include <vector>

#include "control/control_view.h"

namespace kantelo::testing {

// View is a window's view interface (a ControlView).
template <class View>
class IgnoredControls : public View {
 public:
  void setText(std::string_view, const std::string&) override {}
  std::string text(std::string_view) const override { return {}; }
  void setToolTip(std::string_view, const std::string&) override {}
  void setEnabled(std::string_view, bool) override {}
  void setVisible(std::string_view, bool) override {}
  void setChecked(std::string_view, bool) override {}
  bool isChecked(std::string_view) const override { return false; }
  void setValue(std::string_view, int) override {}
  int value(std::string_view) const override { return 0; }
  void setRange(std::string_view, int, int) override {}
  void setItems(std::string_view, const std::vector<std::string>&) override {}
  std::string focusedControl() const override { return {}; }
  void setFocus(std::string_view) override {}
};

}  // namespace kantelo::testing
