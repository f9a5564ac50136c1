#pragma once
// What a presenter sets and reads on a window's controls, each found by its object name (the
// layout table's names). Each toolkit implements it once for all its windows; a window's own view
// interface adds what is not a control (timers, dialogs, other windows).

#include <string>
#include <string_view>
#include <vector>

namespace kantelo {

class ControlView {
 public:
  virtual ~ControlView() = default;
  // A label made to fit its text keeps fitting it; an edit box shows its text from the start; a
  // frame takes it as its title, a button as its caption, a combo box as its edit text.
  virtual void setText(std::string_view control, const std::string& text) = 0;
  // What an edit box holds, as the user left it.
  virtual std::string text(std::string_view control) const = 0;
  // Shown at once while the control is being dragged.
  virtual void setToolTip(std::string_view control, const std::string& text) = 0;
  virtual void setEnabled(std::string_view control, bool enabled) = 0;
  virtual void setVisible(std::string_view control, bool visible) = 0;
  // An option button of a group is unchecked by the checking of another.
  virtual void setChecked(std::string_view control, bool checked) = 0;
  virtual bool isChecked(std::string_view control) const = 0;
  // Sliders, scroll bars and progress bars, in the control's own range; a combo box's chosen item
  // (-1: none).
  virtual void setValue(std::string_view control, int value) = 0;
  virtual int value(std::string_view control) const = 0;
  // A slider's, scroll bar's or progress bar's range; its value is kept inside it.
  virtual void setRange(std::string_view control, int minimum, int maximum) = 0;
  // A combo box's list, none of its items chosen.
  virtual void setItems(std::string_view control, const std::vector<std::string>& items) = 0;
  // The focused control's name, or empty when the focus is elsewhere.
  virtual std::string focusedControl() const = 0;
  virtual void setFocus(std::string_view control) = 0;
};

}  // namespace kantelo
