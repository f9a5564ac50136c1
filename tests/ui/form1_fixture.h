#pragma once
// The main window on the scripted fake port with a fake clock; loads are recorded, not run.
// dropFiles drops files on any window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "support/fake_port.h"
#include "ui/form1.h"

namespace kantelo::testing {

// Drops the files on a widget as a file manager would, and lets the queued load run.
inline void dropFiles(QWidget& target, const std::vector<std::string>& paths, const QString& text = {}) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime.setUrls(urls);
  if (!text.isEmpty()) mime.setText(text);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &event);
  QCoreApplication::processEvents();
}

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
    return [this](ApuPortLibrary&, LoadView&, DriverHandover&, MainState& state, Clock&) {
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
