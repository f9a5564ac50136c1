/*
 * Keeps the latest value the logic shows in public fields, with no history of earlier calls, so a
 * test checks the state after an action. Visibility goes the other way: the test or its host sets
 * the field and the logic asks for it.
 */
#pragma once
// A panel view for tests: records what the logic shows, and answers "visible" as told.

#include <array>
#include <string>
#include <vector>

#include "driver/panel_logic.h"

namespace kantelo::test {

struct TestView final : PanelView {
  bool visible = true;
  std::string pattern = "Pattern #: 00";
  std::string loop = "Loop Count: 00";
  int tact = -1;
  std::string status;
  bool pollRunning = false;
  std::string volumeText = "0";
  std::string pauseCaption = "Pause";
  // Indexed by index(setting). The initial zeros do not mean that the logic has shown anything
  // yet.
  std::array<int, kSettingCount> shown{};

  bool panelVisible() const override { return visible; }
  void setPatternText(const std::string& text) override { pattern = text; }
  void selectTact(int index) override { tact = index; }
  void setLoopText(const std::string& text) override { loop = text; }
  void setStatus(const std::string& text) override { status = text; }
  void setPollRunning(bool running) override { pollRunning = running; }
  void showSetting(Setting setting, int value) override { shown[index(setting)] = value; }
  void setVolumeText(const std::string& text) override { volumeText = text; }
  void setPauseCaption(const std::string& text) override { pauseCaption = text; }
};

}  // namespace kantelo::test
