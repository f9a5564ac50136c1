#include "ui/form1.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include "ui/escape_key.h"
#include "ui/frm_to_p.h"
#include "ui/poke_box.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

// Places are at 96 dpi, as the window was designed; children of a frame sit relative to it.
template <class W>
W* place(W* widget, const QString& name, QRect geometry) {
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

// A label sized to its text.
QLabel* autoSizeLabel(QWidget* parent, const QString& name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(at);
  label->adjustSize();
  return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, QRect geometry) {
  return place(new QPushButton(caption, parent), name, geometry);
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
  return place(new QLineEdit(text, parent), name, geometry);
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, QRect geometry) {
  return place(new QGroupBox(caption, parent), name, geometry);
}

QSlider* volumeSlider(QWidget* parent, const QString& name, int maximum, QPoint at) {
  auto* slider = place(new QSlider(Qt::Vertical, parent), name, QRect(at, QSize(25, 105)));
  slider->setRange(-1, maximum);
  slider->setSingleStep(1);
  slider->setPageStep(5);
  return slider;
}

constexpr int kPortRowTop[4] = {24, 48, 72, 96};
constexpr const char* kPortAddress[4] = {"$2140", "$2141", "$2142", "$2143"};
constexpr const char* kPortLabelName[4] = {"Label2", "Label3", "Label1", "Label4"};

}  // namespace

Form1::Form1(ApuPortLibrary& port, Clock& clock, const LoadFactory& makeLoad, QWidget* parent)
    : QWidget(parent), messageDisplay_([this](const std::string& title, const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok, this);
        box.exec();
      }) {
  setObjectName("form1");
  setWindowTitle("Kantelo Win");
  setWindowIcon(programIcon());
  setFixedSize(569, 324);
  setAcceptDrops(true);
  commands_ = std::make_unique<MainCommands>(port, clock, state_, *this, *this,
                                             makeLoad(port, *this, *this, state_, clock));
  frmToP_ = std::make_unique<DriverPanel>(port, clock, [this] { return gameCaption(); });
  driverPanel_ = frmToP_.get();
  buildControls();
  connectEvents();
  windowLoaded();
}

Form1::~Form1() = default;

void Form1::buildControls() {
  auto* image = place(new QLabel(this), "Image1", QRect(0, 0, 32, 32));
  image->setPixmap(programPixmap(32));

  // Port panel
  for (int i = 0; i < 4; ++i) {
    autoSizeLabel(this, kPortLabelName[i], kPortAddress[i], QPoint(40, kPortRowTop[i] + 8));
    auto* poke = new PokeBox(
        QString("txtIn%1").arg(i),
        [this, i](int k) { return commands_->pokeKey(i, txtIn_[i]->text().toStdString(), k); }, this);
    poke->setGeometry(80, kPortRowTop[i], 41, 25);
    poke->setMaxLength(2);
    txtIn_[i] = poke;
    txtOut_[i] = textBox(this, QString("txtOut%1").arg(i), "", QRect(120, kPortRowTop[i], 41, 25));
  }
  HScroll1_ = place(new QScrollBar(Qt::Horizontal, this), "HScroll1", QRect(192, 24, 209, 17));
  HScroll1_->setRange(0, 1000);
  HScroll1_->setSingleStep(1);
  HScroll1_->setPageStep(1);
  // The period changes when a click or a drag has ended, not at every step of a drag.
  HScroll1_->setTracking(false);
  tmrReadport_ = new IntervalTimer("tmrReadport", this);

  // Load row and progress
  cmdReset_ = button(this, "cmdReset", "Reset APU", QRect(168, 96, 65, 25));
  cmdLoadAPU_ = button(this, "cmdLoadAPU", "Load APU", QRect(240, 96, 65, 25));
  cmdLoadPrev_ = button(this, "cmdLoadPrev", "Load Previous", QRect(312, 96, 89, 25));
  apuLoad_ = place(new QProgressBar(this), "apuLoad", QRect(16, 128, 385, 17));
  apuLoad_->setRange(0, 65535);
  apuLoad_->setValue(0);
  apuLoad_->setTextVisible(false);

  // Tags: every label reads "Game:" until the first load.
  autoSizeLabel(this, "Label5", "Game:", QPoint(24, 160));
  autoSizeLabel(this, "Label6", "Song:", QPoint(24, 184));
  autoSizeLabel(this, "Label7", "Artist:", QPoint(24, 208));
  lblGame_ = autoSizeLabel(this, "lblGame", "Game:", QPoint(80, 160));
  lblSong_ = autoSizeLabel(this, "lblSong", "Game:", QPoint(80, 184));
  lblArtist_ = autoSizeLabel(this, "lblArtist", "Game:", QPoint(80, 208));
  for (QLabel* tag : {lblGame_, lblSong_, lblArtist_}) {
    tag->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tag->adjustSize();
  }

  // Status boxes, rate meter, script box
  txtReadSpeed_ = textBox(this, "txtReadSpeed", "Text1", QRect(32, 232, 89, 19));
  txtUploadSpeed_ = textBox(this, "txtUploadSpeed", "", QRect(128, 232, 209, 19));
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  Timer1_->setInterval(100);
  Text1_ = place(new QPlainTextEdit(this), "Text1", QRect(16, 256, 193, 65));
  Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scriptBox_ = std::make_unique<QtScriptBox>(*Text1_, escapeKeyDown);

  // Echo-region choice
  QGroupBox* frame1 = frame(this, "Frame1", "Echo Region Clear", QRect(224, 256, 185, 65));
  auto* yes = place(new QRadioButton("Yes", frame1), "Option1", QRect(16, 16, 57, 17));
  auto* no = place(new QRadioButton("No", frame1), "Option2", QRect(16, 40, 57, 17));
  auto* autoClear = place(new QRadioButton("Auto", frame1), "Option3", QRect(104, 16, 57, 17));
  no->setChecked(true);
  echoOptions_ = {{{yes, kEchoClearYes}, {no, kEchoClearNo}, {autoClear, kEchoClearAuto}}};

  // Volume overrides
  QGroupBox* frame2 = frame(this, "Frame2", "Master Vol", QRect(408, 16, 73, 129));
  QGroupBox* frame3 = frame(this, "Frame3", "Echo Vol", QRect(488, 16, 73, 129));
  sliders_ = {volumeSlider(frame2, "Slider1", 127, QPoint(8, 16)),
              volumeSlider(frame2, "Slider2", 127, QPoint(40, 16)),
              volumeSlider(frame3, "Slider3", 128, QPoint(8, 16)),
              volumeSlider(frame3, "Slider4", 127, QPoint(40, 16))};
  Command1_ = button(this, "Command1", "Get Vol", QRect(496, 296, 57, 25));

  // Soak check
  cmdHide_ = button(this, "cmdHide", "Hide", QRect(416, 264, 65, 25));
  Initialize_ = button(this, "Initialize", "Initialize", QRect(416, 296, 65, 25));

  // Files dropped anywhere on the window reach its drop handler: the text boxes take no drops of
  // their own, or they would swallow the path that file managers offer as text beside the file.
  for (QLineEdit* box : findChildren<QLineEdit*>()) box->setAcceptDrops(false);
  Text1_->setAcceptDrops(false);
  Text1_->viewport()->setAcceptDrops(false);
}

void Form1::connectEvents() {
  connect(HScroll1_, &QScrollBar::valueChanged, tmrReadport_, &IntervalTimer::setPeriod);
  connect(tmrReadport_, &IntervalTimer::timeout, this, &Form1::monitorTick);
  connect(Timer1_, &QTimer::timeout, this,
          [this] { txtReadSpeed_->setText(QString::fromStdString(commands_->meterTick())); });
  connect(Text1_, &QPlainTextEdit::textChanged, this, [this] { commands_->scriptChanged(*scriptBox_); });

  connect(cmdReset_, &QPushButton::clicked, this, [this] { commands_->resetApu(); });
  connect(cmdLoadAPU_, &QPushButton::clicked, this, &Form1::loadFromDialog);
  connect(cmdLoadPrev_, &QPushButton::clicked, this, [this] { commands_->loadPrevious(); });
  connect(Command1_, &QPushButton::clicked, this, &Form1::getVol);
  for (const auto& [option, mode] : echoOptions_)
    connect(option, &QRadioButton::clicked, this, [this, mode = mode] { commands_->setEchoClearMode(mode); });

  connect(cmdHide_, &QPushButton::clicked, this, [this] { commands_->hide(); });
  connect(Initialize_, &QPushButton::clicked, this, [this] { commands_->initialize(); });
  Timer1_->start();
}

void Form1::windowLoaded() {
  for (QSlider* slider : sliders_) slider->setValue(-1);
  for (const auto& [option, mode] : echoOptions_) {
    if (option->isChecked()) {
      commands_->setEchoClearMode(mode);
      break;
    }
  }
}

void Form1::loadFromDialog() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), kSpcFilter);
  commands_->loadChosenFile(path.isEmpty() ? std::nullopt : std::optional(path.toStdString()));
}

void Form1::getVol() {
  const auto readings = commands_->getVol();
  for (std::size_t i = 0; i < sliders_.size(); ++i) {
    sliders_[i]->setValue(readings[i].value);
    sliders_[i]->setToolTip(QString::fromStdString(readings[i].toolTip));
  }
}

void Form1::monitorTick() {
  const bool ok = commands_->monitorTick(
      [this](int port, const std::string& text) { txtOut_[port]->setText(QString::fromStdString(text)); });
  // A monitor that cannot reach the port would report it again at every tick: park it instead.
  if (!ok) HScroll1_->setValue(0);
}

}  // namespace kantelo
