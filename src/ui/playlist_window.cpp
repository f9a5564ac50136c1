/*
 * Turns Qt events into calls on a presenter and carries the presenter's answers back into the song
 * list and the other controls. The constructor fixes the order: controls first, then the presenter
 * that is handed this window as its view, then the connections and the tick timer that call it.
 * Calls can nest, since setting the current row in setRows or setPlayingRow emits
 * currentItemChanged, which goes straight back to the presenter's rowChosen. Rows travel as
 * optional indexes, where nullopt stands for no row.
 */
#include "ui/playlist_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>

#include "control/playlist_layout.h"
#include "ui/control_factory.h"
#include "ui/file_filter.h"
#include "ui/program_icon.h"

namespace kantelo {

namespace {

namespace pw = playlist_window;

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

PlaylistWindow::PlaylistWindow(Clock& clock, LoadEntry load, std::function<void()> openVoices,
                               PlaylistHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), ControlSetters(static_cast<QWidget&>(*this)) {
  setObjectName("playlistWindow");
  setWindowTitle(kPlaylistTitle);
  setWindowIcon(programIcon());
  buildControls(*this, kPlaylistLayout);
  // findChild searches by object name, so it works only once buildControls has made the children.
  songs_ = findChild<QTreeWidget*>(qs(pw::kSongs));
  position_ = findChild<QSlider*>(qs(pw::kPosition));
  songs_->header()->setSectionResizeMode(pw::kSong, QHeaderView::Stretch);
  static_cast<QLabel*>(widget(pw::kStatus))->setWordWrap(true);
  static_cast<QLabel*>(widget(pw::kStatus))->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  static_cast<QLabel*>(widget(pw::kTime))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  resize(static_cast<int>(std::lround(kPlaylistWidth * scale())),
         static_cast<int>(std::lround(kPlaylistHeight * scale())));

  presenter_ = std::make_unique<PlaylistPresenter>(clock, *this, std::move(load), std::move(openVoices),
                                                   std::move(hooks));
  // The lambdas below keep this reference, which holds because presenter_ is never replaced after
  // the constructor.
  PlaylistPresenter& p = *presenter_;
  for (const std::string_view name :
       {pw::kOpenFolder, pw::kOpenFile, pw::kPrevious, pw::kNext, pw::kVoices, pw::kSaveTags})
    connect(static_cast<QAbstractButton*>(widget(name)), &QAbstractButton::clicked, this,
            [&p, name] { p.clicked(name); });
  // A double click or Enter loads, whatever the style makes of a single click.
  connect(songs_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { play(songs_->indexOfTopLevelItem(item)); });
  songs_->installEventFilter(this);
  // The row chosen shows its tags (not while the window is taken down with its list).
  connect(songs_, &QTreeWidget::currentItemChanged, this, [this] {
    if (presenter_) presenter_->rowChosen(currentRow());
  });
  // Dragged, the position shows where it points; let go, or moved by a click or a key, it seeks.
  connect(position_, &QSlider::sliderMoved, this, [&p](int seconds) { p.positionDragged(seconds); });
  // The handler below ignores valueChanged while the handle is held, so a drag from 10 to 60
  // seconds seeks once, to 60, here on release.
  connect(position_, &QSlider::sliderReleased, this,
          [this] { presenter_->valueChanged(pw::kPosition, position_->value()); });
  connect(position_, &QSlider::valueChanged, this, [this](int seconds) {
    if (!position_->isSliderDown()) presenter_->valueChanged(pw::kPosition, seconds);
  });
  // activated comes only from the user's choice, so a loop setting made by code does not come back
  // as input.
  connect(static_cast<QComboBox*>(widget(pw::kLoops)), &QComboBox::activated, this,
          [&p](int choice) { p.valueChanged(pw::kLoops, choice); });
  timer_ = new QTimer(this);
  timer_->setObjectName("playlistTimer");
  timer_->setInterval(kPlaylistTickMs);
  connect(timer_, &QTimer::timeout, this, [&p] { p.tick(); });
  timer_->start();
}

PlaylistWindow::~PlaylistWindow() = default;

std::optional<std::size_t> PlaylistWindow::currentRow() const {
  const int row = songs_->indexOfTopLevelItem(songs_->currentItem());
  return row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row));
}

void PlaylistWindow::play(int row) {
  presenter_->rowActivated(row < 0 ? std::nullopt
                                   : std::optional<std::size_t>(static_cast<std::size_t>(row)));
}

void PlaylistWindow::resizeEvent(QResizeEvent* event) {
  for (const LayoutRow& row : kPlaylistLayout) {
    const LayoutRect r = playlistPlace(row, width(), height(), scale());
    widget(row.name)->setGeometry(r.x, r.y, r.width, r.height);
  }
  QWidget::resizeEvent(event);
}

void PlaylistWindow::closeEvent(QCloseEvent* event) {
  presenter_->windowClosed();
  QWidget::closeEvent(event);
}

void PlaylistWindow::setRows(const std::vector<PlaylistRowTexts>& rows) {
  songs_->clear();
  for (const PlaylistRowTexts& row : rows) {
    auto* item = new QTreeWidgetItem(songs_);
    for (std::size_t c = 0; c < pw::kColumns; ++c) item->setText(static_cast<int>(c), qs(row.cells[c]));
    item->setToolTip(pw::kSong, qs(row.songTip));
    for (const pw::Column c : pw::kRightAligned) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Done after the loop because it emits currentItemChanged: the presenter's rowChosen runs before
  // this call returns and finds the list complete.
  if (!rows.empty()) songs_->setCurrentItem(songs_->topLevelItem(0));
}

// Sets every row's font anew, so the row that was bold before needs no remembering. With 5 rows
// and playing at 2, row 2 turns bold and current; with nullopt none is bold and the current row
// stays.
void PlaylistWindow::setPlayingRow(std::optional<std::size_t> playing) {
  for (int row = 0; row < songs_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = songs_->topLevelItem(row);
    const bool bold = playing && static_cast<std::size_t>(row) == *playing;
    QFont font = songs_->font();
    font.setBold(bold);
    for (int c = 0; c < static_cast<int>(pw::kColumns); ++c) item->setFont(c, font);
    if (bold) songs_->setCurrentItem(item);
  }
}

void PlaylistWindow::setColumnWidths(const std::array<int, pw::kColumns>& widths) {
  // The song column's width is skipped, as the constructor made that section stretch over what the
  // others leave.
  for (std::size_t c = 0; c < pw::kColumns; ++c)
    if (c != pw::kSong) songs_->setColumnWidth(static_cast<int>(c), widths[c]);
}

void PlaylistWindow::setCell(std::size_t row, std::size_t column, const std::string& text) {
  // topLevelItem gives null for a row outside the list, so an update for such a row does nothing.
  if (QTreeWidgetItem* item = songs_->topLevelItem(static_cast<int>(row)))
    item->setText(static_cast<int>(column), qs(text));
}

// Measured in bold because setPlayingRow may turn any row bold, and a width taken from the plain
// font could cut its text. A style margin of 2 makes margin 3, so 12 pixels are added.
int PlaylistWindow::boldCellWidth(const std::string& text) const {
  QFont bold = songs_->font();
  bold.setBold(true);
  // The item's margins each side, as the style draws a view's items, and the header's sort space.
  const int margin = songs_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, songs_) + 1;
  return QFontMetrics(bold).horizontalAdvance(qs(text)) + 4 * margin;
}

// 1.0 at 96 DPI; at 144 DPI it is 1.5, and a design width of 400 becomes 600. The constructor and
// resizeEvent use the same factor, so the window and its controls grow together.
double PlaylistWindow::scale() const {
  return logicalDpiX() / 96.0;
}

std::optional<std::filesystem::path> PlaylistWindow::choosePath(bool folder) {
  const QString path = folder ? QFileDialog::getExistingDirectory(this, qs(pw::kOpenFolderCaption))
                              : QFileDialog::getOpenFileName(this, qs(pw::kOpenFileCaption), QString(),
                                                             fileFilter(songTypes()));
  if (path.isEmpty()) return std::nullopt;
  return std::filesystem::path(path.toStdU16String());
}

bool PlaylistWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == songs_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      presenter_->rowActivated(currentRow());
      // true ends the event here, so the tree does not act on the key as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kantelo
