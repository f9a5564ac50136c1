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
    : QWidget(nullptr, Qt::Window), presenter_(port, clock, *this, std::move(gameTag)) {
  setObjectName(QStringLiteral("frmToP"));
  setWindowTitle(qs(panelTitle()));
  setWindowIcon(programIcon());
  setFixedSize(kFrmToPWidth, kFrmToPHeight);
  buildControls(*this, kFrmToPLayout, SliderMinimum::Top);
  static_cast<QLabel*>(widget(frm_to_p::kVolumeLabel))->setAlignment(Qt::AlignCenter);
  widget(frm_to_p::kStatus)->setStyleSheet(QStringLiteral("color: #b00000"));
  for (const auto& [label, text] : frm_to_p::kWidestTexts) fitFontToTexts(*widget(label), {qs(text)});
  auto* presets = static_cast<QComboBox*>(widget(frm_to_p::kPresets));
  presets->setEditable(true);
  presets->setInsertPolicy(QComboBox::NoInsert);
  for (const EqualizerPreset& p : kPresets) presets->addItem(qs(p.name));
  presets->setCurrentIndex(-1);
  presets->setEditText(QString());
  for (std::string_view tact : frm_to_p::kTact) widget(tact)->setEnabled(false);
  pollTimer_ = new QTimer(this);
  pollTimer_->setObjectName(QStringLiteral("Timer1"));
  pollTimer_->setInterval(frm_to_p::kPollMilliseconds);
  presenter_.opened();
  connectControls();
}

FrmToP::~FrmToP() = default;

QWidget* FrmToP::widget(std::string_view control) const {
  return findChild<QWidget*>(qs(control));
}

void FrmToP::connectControls() {
  PanelPresenter& p = presenter_;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (frm_to_p::kSliders[i].empty()) continue;
    const auto setting = static_cast<Setting>(i);
    connect(static_cast<QAbstractSlider*>(widget(frm_to_p::kSliders[i])), &QAbstractSlider::valueChanged,
            this, [&p, setting](int v) { p.sliderMoved(setting, v); });
  }
  for (const auto& [group, options] : {std::pair{Setting::Output, &frm_to_p::kOutputOptions},
                                       std::pair{Setting::Effect, &frm_to_p::kEffectOptions}}) {
    for (std::size_t i = 0; i < options->size(); ++i) {
      connect(static_cast<QAbstractButton*>(widget((*options)[i])), &QAbstractButton::clicked, this,
              [&p, group, i] { p.optionClicked(group, static_cast<int>(i)); });
    }
  }
  const std::pair<std::string_view, void (PanelPresenter::*)()> clicks[] = {
      {frm_to_p::kPlay, &PanelPresenter::playClicked},
      {frm_to_p::kStop, &PanelPresenter::stopClicked},
      {frm_to_p::kPause, &PanelPresenter::pauseClicked},
      {frm_to_p::kReset, &PanelPresenter::resetClicked}};
  for (const auto& [button, click] : clicks)
    connect(static_cast<QAbstractButton*>(widget(button)), &QAbstractButton::clicked, this,
            [&p, click = click] { (p.*click)(); });
  // Only a pick from the list applies a preset; Return in the edit field is swallowed, since
  // QComboBox would report a typed name that matches an item as picked.
  auto* presets = static_cast<QComboBox*>(widget(frm_to_p::kPresets));
  connect(presets, &QComboBox::activated, this,
          [&p, presets](int i) { p.presetPicked(presets->itemText(i).toStdString()); });
  presets->lineEdit()->installEventFilter(this);
  // Fast Forward answers press and release of any mouse button.
  widget(frm_to_p::kFastForward)->installEventFilter(this);
  connect(pollTimer_, &QTimer::timeout, this, [&p] { p.pollTick(); });
}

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

void FrmToP::setText(std::string_view control, const std::string& text) {
  QWidget* w = widget(control);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(qs(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(qs(text));
  } else if (auto* box = qobject_cast<QComboBox*>(w)) {
    box->setEditText(qs(text));
  }
}

void FrmToP::setToolTip(std::string_view control, const std::string& text) {
  widget(control)->setToolTip(qs(text));
}

void FrmToP::setChecked(std::string_view control, bool checked) {
  auto* button = static_cast<QAbstractButton*>(widget(control));
  // Unchecking one option of a group is the checking of another.
  if (checked) button->setChecked(true);
}

void FrmToP::setValue(std::string_view control, int value) {
  static_cast<QAbstractSlider*>(widget(control))->setValue(value);
}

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

void FrmToP::show() {
  QWidget::show();
}

ScreenRect FrmToP::frame() const {
  // The frame adds the title bar and borders the window system draws around the panel, once it has.
  const QRect outer = frameGeometry();
  const QSize size = outer.size().expandedTo(this->size());
  return {outer.x(), outer.y(), size.width(), size.height()};
}

std::unique_ptr<DriverPanel> qtDriverPanel(ApuPortLibrary& port, Clock& clock,
                                           std::function<std::string()> gameTag, const QWidget* beside) {
  return std::make_unique<DriverPanel>(
      [&port, &clock, gameTag] { return std::make_unique<FrmToP>(port, clock, gameTag); },
      [beside]() -> std::optional<DriverPanel::Beside> {
        if (!beside) return std::nullopt;
        const QRect main = beside->frameGeometry();
        const QScreen* screen = beside->screen();
        const QRect room = screen ? screen->availableGeometry() : main.adjusted(-2000, -2000, 2000, 2000);
        return DriverPanel::Beside{{main.x(), main.y(), main.width(), main.height()},
                                   {room.x(), room.y(), room.width(), room.height()}};
      });
}

}  // namespace kantelo
