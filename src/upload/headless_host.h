#pragma once
// A main window without a window, for the command line, the benchmark and tests: it keeps what a
// load shows so that the caller can print or check it. Tests derive from it to record more.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"

namespace kantelo {

struct ShownMessage {
  std::string title;
  std::string text;
};

class HeadlessHost : public LoadView, public DriverHandover {
 public:
  void setTag(TagLabel label, const std::string& tag) override {
    tags[static_cast<std::size_t>(label)] = tag;
  }
  std::string gameTag() const override { return tags[static_cast<std::size_t>(TagLabel::Game)]; }
  std::array<int, 4> volumeSliders() const override { return sliders; }
  void setProgress(int value) override { progress = value; }
  void setStatusText(const std::string& text) override { statusText = text; }
  void setPokeText(int port, const std::string& text) override {
    pokeTexts.at(static_cast<std::size_t>(port)) = text;
  }
  void showMessage(const std::string& title, const std::string& text) override {
    messages.push_back({title, text});
  }
  void enablebuttons(bool enabled) override { buttonsEnabled = enabled; }

  void yield() override {}
  // No driver panel here: the probe and the panel are left to the window.
  void stopDriverPoll() override {}
  void checkStateType() override {}
  void setDriverPanelVisible(bool visible) override { driverPanelVisible = visible; }

  // The file's tags, indexed by TagLabel; empty until a file has been read.
  std::array<std::string, 3> tags{};
  std::array<int, 4> sliders{-1, -1, -1, -1};
  int progress = 0;
  std::string statusText;
  std::array<std::string, 4> pokeTexts{};
  std::vector<ShownMessage> messages;
  bool buttonsEnabled = true;
  bool driverPanelVisible = false;
};

}  // namespace kantelo
