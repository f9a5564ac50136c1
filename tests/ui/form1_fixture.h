#pragma once
// The main window on the scripted fake port with a fake clock; loads are recorded, not run.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "apu/fake_port.h"
#include "ui/form1.h"

namespace kantelo::testing {

class Form1Fixture : public ::testing::Test {
 protected:
  Form1Fixture() {
    window.setMessageDisplay([this](const std::string& title, const std::string& text) {
      messages.push_back(title + ": " + text);
    });
  }

  template <class W = QWidget>
  W* control(const char* name) {
    auto* w = window.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* txtIn(int i) { return control<QLineEdit>(qPrintable(QString("txtIn%1").arg(i))); }
  QLineEdit* txtOut(int i) { return control<QLineEdit>(qPrintable(QString("txtOut%1").arg(i))); }

  Form1::LoadFactory recordingLoad() {
    return [this](ApuPortLibrary&, MainWindowHost&, MainState& state, Clock&) {
      return MainCommands::Load{[this, &state](const std::string& path) {
                                  loads.push_back(path);
                                  state.strPrevSPCFile = path;
                                },
                                [] { return false; }};
    };
  }

  FakePort port;
  FakeClock clock{0.0, 0.001};
  std::vector<std::string> loads;
  std::vector<std::string> messages;
  Form1 window{port, clock, recordingLoad()};
};

}  // namespace kantelo::testing
