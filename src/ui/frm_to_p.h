#pragma once
// frmToP, the Tales of Phantasia / Star Ocean control panel, as a Qt view of PanelPresenter: its
// controls are built from the layout table, what they show is set by the presenter, and their
// events go to it.
//
// Control arrays carry their index in the object name: "SldGraficEqualizer0".."SldGraficEqualizer8",
// "optOutput0".."optOutput2", "optTACT0".."optTACT10".

#include <QWidget>
#include <functional>
#include <string>

#include "base/clock.h"
#include "control/driver_panel.h"
#include "control/panel_presenter.h"
#include "port/port_library.h"
#include "ui/control_setters.h"

class QTimer;

namespace kantelo {

class FrmToP final : public QWidget, public PanelWindow, public ControlSetters<PanelWindowView> {
  Q_OBJECT

 public:
  // gameTag: the game tag of the song loaded last. The panel has no owner window.
  FrmToP(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameTag);
  ~FrmToP() override;

  PanelLogic& logic() { return presenter_.logic(); }
  QTimer* pollTimer() const { return pollTimer_; }

  // PanelWindow
  PanelPresenter& presenter() override { return presenter_; }
  void show() override { QWidget::show(); }
  void hide() override { QWidget::hide(); }
  ScreenRect frame() const override;
  void moveTo(int x, int y) override { move(x, y); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void connectControls();

  // PanelWindowView, for the presenter only
  void setPollTimer(int periodMs) override;
  bool isShown() const override { return isVisible(); }
  void showMessage(const std::string& title, const std::string& text) override;

  QTimer* pollTimer_ = nullptr;  // Timer1: the driver's status poll
  PanelPresenter presenter_;
};

// The panel beside a Qt main window.
std::unique_ptr<DriverPanel> qtDriverPanel(ApuPortLibrary& port, Clock& clock,
                                           std::function<std::string()> gameTag, const QWidget* beside);

}  // namespace kantelo
