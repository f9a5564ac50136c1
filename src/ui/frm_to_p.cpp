/*
 * Shows the driver control panel and passes its slider, button, preset and timer events to
 * PanelPresenter, which sets the controls and the poll timer in return. presenter_ is constructed
 * before any control or the timer exists, so it must leave the view alone until opened().
 * qtDriverPanel wraps the panel in a DriverPanel, giving it a factory and the main window's
 * position.
 */
#include "ui/frm_to_p.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "ui/control_factory.h"
#include "ui/fit_text.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

FrmToP::FrmToP(ApuPortLibrary& port, Clock& clock, std::function<std::string()> gameTag)
    : QWidget(nullptr, Qt::Window),
      ControlSetters(static_cast<QWidget&>(*this)),
      presenter_(port, clock, *this, std::move(gameTag)) {
  setObjectName(QStringLiteral("frmToP"));
  setWindowTitle(qs(panelTitle()));
  setWindowIcon(programIcon());
  setFixedSize(kFrmToPWidth, kFrmToPHeight);
  buildControls(*this, kFrmToPLayout, SliderMinimum::Top);
  static_cast<QLabel*>(widget(frm_to_p::kVolumeLabel))->setAlignment(Qt::AlignCenter);
  // Padded to six hex digits, as a style sheet colour needs: 0xFF becomes #0000ff, not #ff.
  widget(frm_to_p::kStatus)
      ->setStyleSheet(QStringLiteral("color: #%1").arg(frm_to_p::kStatusColour, 6, 16, QChar('0')));
  // One text per label is measured, so each pair must hold the widest text that label will show.
  for (const auto& [label, text] : frm_to_p::kWidestTexts) fitFontToTexts(*widget(label), {qs(text)});
  pollTimer_ = new QTimer(this);
  pollTimer_->setObjectName(QStringLiteral("Timer1"));
  pollTimer_->setInterval(frm_to_p::kPollMilliseconds);
  // Runs before the signals are connected, so the values it sets are not taken for user input. A
  // timer started here loses no tick, as ticks wait for the event loop.
  presenter_.opened();
  connectControls();
}

FrmToP::~FrmToP() = default;

void FrmToP::connectControls() {
  PanelPresenter& p = presenter_;
  for (auto* control : findChildren<QAbstractSlider*>()) {
    connect(control, &QAbstractSlider::valueChanged, this,
            [&p, name = control->objectName().toStdString()](int value) { p.valueChanged(name, value); });
  }
  for (auto* button : findChildren<QAbstractButton*>()) {
    connect(button, &QAbstractButton::clicked, this,
            [&p, name = button->objectName().toStdString()] { p.clicked(name); });
  }
  // Only a pick from the list applies a preset; Return in the edit field is swallowed, since
  // QComboBox would report a typed name that matches an item as picked.
  auto* presets = static_cast<QComboBox*>(widget(frm_to_p::kPresets));
  connect(presets, &QComboBox::activated, this,
          [&p, presets](int i) { p.presetPicked(presets->itemText(i).toStdString()); });
  // lineEdit() is null unless the combo box is editable, so the layout must make it so.
  presets->lineEdit()->installEventFilter(this);
  // Fast Forward answers press and release of any mouse button.
  widget(frm_to_p::kFastForward)->installEventFilter(this);
  connect(pollTimer_, &QTimer::timeout, this, [&p] { p.pollTick(); });
}

// Qt reports the second press of a quick pair as a double click, so press, release, double click,
// release must give true, false, true, false. Mouse events still go on to the control; returning
// true for Return or keypad Enter stops the key before the edit field sees it.
bool FrmToP::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget(frm_to_p::kFastForward)) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        presenter_.fastForward(true);
        break;
      case QEvent::MouseButtonRelease:
        presenter_.fastForward(false);
        break;
      default:
        break;
    }
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Zero or less stops polling. Starting a running timer begins its wait afresh with the new period.
void FrmToP::setPollTimer(int periodMs) {
  if (periodMs > 0) {
    pollTimer_->start(periodMs);
  } else {
    pollTimer_->stop();
  }
}

void FrmToP::showMessage(const std::string& title, const std::string& text) {
  QMessageBox::critical(this, qs(title), qs(text));
}

ScreenRect FrmToP::frame() const {
  // The frame adds the title bar and borders the window system draws around the panel, once it has.
  const QRect outer = frameGeometry();
  // Takes the larger of frame and panel in each direction, so the result is never smaller than the
  // panel itself.
  const QSize size = outer.size().expandedTo(this->size());
  return {outer.x(), outer.y(), size.width(), size.height()};
}

// port, clock and beside are held by reference or pointer and must outlive the returned panel. The
// main window's place is read at each call, so a move is noticed.
std::unique_ptr<DriverPanel> qtDriverPanel(ApuPortLibrary& port, Clock& clock,
                                           std::function<std::string()> gameTag, const QWidget* beside) {
  return std::make_unique<DriverPanel>(
      [&port, &clock, gameTag] { return std::make_unique<FrmToP>(port, clock, gameTag); },
      [beside]() -> std::optional<DriverPanel::Beside> {
        if (!beside) return std::nullopt;
        const QRect main = beside->frameGeometry();
        const QScreen* screen = beside->screen();
        // Without a screen, 2000 pixels are allowed on every side: a 600 by 400 window at 100, 50
        // gives 4600 by 4400 at -1900, -1950.
        const QRect room = screen ? screen->availableGeometry() : main.adjusted(-2000, -2000, 2000, 2000);
        return DriverPanel::Beside{{main.x(), main.y(), main.width(), main.height()},
                                   {room.x(), room.y(), room.width(), room.height()}};
      });
}

}  // namespace kantelo
