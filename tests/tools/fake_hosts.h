#pragma once
// The main window as the tools see it, in a few lines: records what they show.

#include <functional>
#include <string>
#include <vector>

#include "tools/soak_check.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"

namespace kantelo::testing {

class FakeSoakHost final : public SoakCheckHost {
 public:
  // Appends, so a test sees the whole sequence of texts, repeats included.
  void setStatusText(const std::string& text) override { status.push_back(text); }
  void hideSoakButtons() override { buttonsHidden = true; }
  void yield() override {
    // Lets a test act in the middle of a check; calling an empty std::function would throw.
    if (onYield) onYield();
  }

  std::vector<std::string> status;
  bool buttonsHidden = false;
  std::function<void()> onYield;
};

// One object implements both interfaces, so a test can pass the same instance for either.
class FakeWindowHost final : public LoadView, public DriverHandover {
 public:
  void setTag(TagLabel, const std::string&) override {}
  std::string gameTag() const override { return ""; }
  std::array<int, 4> volumeSliders() const override { return {-1, -1, -1, -1}; }
  void setProgress(int) override {}
  void setStatusText(const std::string&) override {}
  void setPokeText(int, const std::string&) override {}
  void showMessage(const std::string& title, const std::string& text) override {
    // Title "Error" with text "no file" is kept as "Error: no file".
    messages.push_back(title + ": " + text);
  }
  void enablebuttons(bool) override {}
  void yield() override {}
  void stopDriverPoll() override {}
  void checkStateType() override {}
  void setDriverPanelVisible(bool) override {}

  std::vector<std::string> messages;
};

}  // namespace kantelo::testing
