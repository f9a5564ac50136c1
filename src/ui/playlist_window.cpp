/*
 * Joins a list of songs, a player that walks through it and a tree that shows it. Opening a path
 * replaces the list in place and refills the tree; a double click, Enter, the buttons and the
 * timer then drive the player. The player calls back into loadEntry, which hands the song and its
 * times to the load function given at construction. Row numbers in the tree equal entry indices in
 * the list, and loading_ turns away play, next, previous and tick while a load is running.
 */
#include "ui/playlist_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <system_error>

#include "ui/program_icon.h"

namespace kantelo {

namespace {

// The values are the tree's column indices, so their order has to match the header labels set in
// the constructor; kColumns is their count.
enum Column { kTrack, kGame, kSong, kArtist, kLength, kColumns };
constexpr int kMaxColumnWidth = 180;

// Rounds to the nearest whole second and shows a negative time as 0:00. 125.6 becomes 126, shown
// as 2:06.
QString minutes(double seconds) {
  const auto whole = static_cast<long>(std::lround(std::max(0.0, seconds)));
  return QString("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

// A length of 150 with a fade of 10 reads "2:30 + 10 s"; without a fade the second part is left
// out. The fade keeps three significant digits.
QString lengthText(const SongLength& length) {
  if (!length.known()) return QStringLiteral("-");
  QString text = minutes(length.lengthSeconds);
  if (length.fadeSeconds > 0) text += QString(" + %1 s").arg(length.fadeSeconds, 0, 'g', 3);
  return text;
}

// A problem without a name shows its message alone, with no stray colon in front.
QString problemText(const player::PlaylistProblem& p) {
  const QString message = QString::fromStdString(p.message);
  return p.name.empty() ? message : QString::fromStdString(p.name) + ": " + message;
}

}  // namespace

// The error code overload keeps a path that can't be examined from throwing; such a path is then
// judged by its name alone.
bool opensAsPlaylist(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  std::string name = path.filename().string();
  // Lower case first, so "ALBUM.RSN" matches too. The lambda takes unsigned char because
  // std::tolower is undefined for negative values other than EOF.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<const char*, 10> kArchiveEndings = {
      ".rsn", ".rar", ".zip", ".7z", ".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tar.xz", ".txz"};
  // Compares the end of the name rather than its extension, since extension() would give just
  // ".gz" for "a.tar.gz". The name must be longer than the ending: "a.zip" matches, a file called
  // just ".zip" does not.
  return std::any_of(kArchiveEndings.begin(), kArchiveEndings.end(), [&](const char* ending) {
    const std::string e(ending);
    return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  });
}

// The player keeps working on list_ itself, so list_ must stay declared before player_: it is then
// built first and destroyed last.
PlaylistWindow::PlaylistWindow(Clock& clock, LoadEntry load, std::function<void()> openVoices,
                               QWidget* parent)
    : QWidget(parent, Qt::Window),
      clock_(clock),
      load_(std::move(load)),
      openDialog_([](QWidget* parent, bool folder) {
        return folder ? QFileDialog::getExistingDirectory(parent, "Open Folder")
                      : QFileDialog::getOpenFileName(parent, "Open Songs", QString(),
                                                     "Songs and archives (*.sp? *.rsn *.rar *.zip *.7z *.tar "
                                                     "*.tar.gz *.tgz *.tar.bz2 *.tar.xz);;All files (*)");
      }),
      player_(
          std::make_unique<player::PlaylistPlayer>(list_, clock, [this](std::size_t i) { loadEntry(i); })) {
  setObjectName("playlistWindow");
  setWindowTitle("Playlist");
  setWindowIcon(programIcon());
  resize(640, 400);

  auto* openFolder = new QPushButton("Open Folder...", this);
  openFolder->setObjectName("playlistOpenFolder");
  auto* openFile = new QPushButton("Open File...", this);
  openFile->setObjectName("playlistOpenFile");
  previous_ = new QPushButton("Previous", this);
  previous_->setObjectName("playlistPrevious");
  next_ = new QPushButton("Next", this);
  next_->setObjectName("playlistNext");
  auto* voices = new QPushButton("Voices...", this);
  voices->setObjectName("playlistVoices");
  time_ = new QLabel(this);
  time_->setObjectName("playlistTime");

  songs_ = new QTreeWidget(this);
  songs_->setObjectName("playlistSongs");
  songs_->setColumnCount(kColumns);
  songs_->setHeaderLabels({"Track", "Game", "Song", "Artist", "Length"});
  songs_->setRootIsDecorated(false);
  songs_->setAllColumnsShowFocus(true);
  songs_->setUniformRowHeights(true);
  // With the last section stretching, Length would compete with Song for the spare width.
  songs_->header()->setStretchLastSection(false);
  songs_->header()->setSectionResizeMode(kSong, QHeaderView::Stretch);
  songs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  status_ = new QLabel(this);
  status_->setObjectName("playlistStatus");
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(openFolder), static_cast<QWidget*>(openFile),
                     static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_)})
    buttons->addWidget(w);
  buttons->addStretch();
  buttons->addWidget(time_);
  buttons->addWidget(voices);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(songs_);
  layout->addWidget(status_);

  connect(openFolder, &QPushButton::clicked, this, [this] { openClicked(true); });
  connect(openFile, &QPushButton::clicked, this, [this] { openClicked(false); });
  connect(previous_, &QPushButton::clicked, this, &PlaylistWindow::previous);
  connect(next_, &QPushButton::clicked, this, &PlaylistWindow::next);
  // The callback may be empty, in which case the button does nothing.
  connect(voices, &QPushButton::clicked, this, [openVoices = std::move(openVoices)] {
    if (openVoices) openVoices();
  });
  // A double click or Enter loads, whatever the style makes of a single click.
  connect(songs_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { play(songs_->indexOfTopLevelItem(item)); });
  // Key presses go to the tree, not to this window, so Enter has to be caught by a filter on it.
  songs_->installEventFilter(this);
  timer_ = new QTimer(this);
  timer_->setObjectName("playlistTimer");
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, &PlaylistWindow::tick);
  timer_->start();
  // Sets the buttons for the still empty list, which leaves both Previous and Next disabled.
  showCurrent();
}

PlaylistWindow::~PlaylistWindow() = default;

void PlaylistWindow::openClicked(bool folder) {
  const QString path = openDialog_(this, folder);
  if (!path.isEmpty()) open(path.toStdString());
}

void PlaylistWindow::open(const std::filesystem::path& path) {
  // The player refers to the list: it stops before the list changes under it.
  player_->stop();
  // Assigned into the same object, so the player's view of the list stays valid and the player
  // need not be rebuilt.
  list_ = player::Playlist::open(path);
  showList(path.filename().string());
}

// Adds one row per entry in list order. Sorting the tree would break play and showCurrent, which
// use the row as the entry's index.
void PlaylistWindow::showList(const std::string& source) {
  songs_->clear();
  for (const player::PlaylistEntry& e : list_.entries()) {
    auto* item = new QTreeWidgetItem(songs_);
    // A track number of 0 or less leaves the cell blank.
    item->setText(kTrack, e.track > 0 ? QString::number(e.track) : QString());
    item->setText(kGame, QString::fromStdString(e.game));
    // An entry without a song title shows its name instead; the tooltip below gives the name in
    // either case.
    item->setText(kSong, QString::fromStdString(e.song.empty() ? e.name : e.song));
    item->setText(kArtist, QString::fromStdString(e.artist));
    item->setText(kLength, lengthText(e.length));
    item->setToolTip(kSong, QString::fromStdString(e.name));
    item->setTextAlignment(kTrack, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kLength, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Each column as wide as its texts up to a bound (a column can still be widened by hand), and
  // the song's taking what is left.
  for (int c : {kTrack, kGame, kArtist, kLength}) {
    songs_->resizeColumnToContents(c);
    songs_->setColumnWidth(c, std::min(songs_->columnWidth(c), kMaxColumnWidth));
  }
  // Gives Enter a row to act on at once, without loading anything yet.
  if (!list_.empty()) songs_->setCurrentItem(songs_->topLevelItem(0));

  QStringList problems;
  for (const auto& p : list_.problems()) problems << problemText(p);
  QString status = QString("%1: %2 song%3")
                       .arg(QString::fromStdString(source))
                       .arg(list_.size())
                       .arg(list_.size() == 1 ? "" : "s");
  // Gives, for example, "album.zip: 1 song; 2 not listed: ..." on one line, while the tooltip has
  // one problem per line.
  if (!problems.isEmpty())
    status += QString("; %1 not listed: %2").arg(problems.size()).arg(problems.join("; "));
  status_->setText(status);
  status_->setToolTip(problems.join('\n'));
  showCurrent();
}

void PlaylistWindow::loadEntry(std::size_t i) {
  // A load yields to the event loop; the timer must not move on while the song is still going in.
  loading_ = true;
  // The times come from the player, not straight from the entry's length, so what is loaded agrees
  // with the player's own timing.
  const auto [length, fade] = player_->timesOf(i);
  load_(list_[i], length, fade);
  loading_ = false;
}

// Row -1 is what Qt gives for no item, as when Enter is pressed in an empty list. A request made
// while a load is running is dropped, not queued.
void PlaylistWindow::play(int row) {
  if (row < 0 || loading_) return;
  player_->play(static_cast<std::size_t>(row));
  showCurrent();
}

void PlaylistWindow::next() {
  if (loading_) return;
  player_->next();
  showCurrent();
}

void PlaylistWindow::previous() {
  if (loading_) return;
  player_->previous();
  showCurrent();
}

// A change of song refreshes the whole display; otherwise just the time label is rewritten.
void PlaylistWindow::tick() {
  if (loading_) return;
  if (player_->tick()) {
    showCurrent();
    return;
  }
  if (player_->current())
    time_->setText(minutes(player_->elapsed()) + " / " + minutes(player_->totalSeconds()));
}

// Makes the playing row bold and current. Because this moves the selection, tick calls it just
// when the player reports a change; on every tick it would pull the user's selection back.
void PlaylistWindow::showCurrent() {
  const auto current = player_->current();
  for (int row = 0; row < songs_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = songs_->topLevelItem(row);
    const bool playing = current && static_cast<std::size_t>(row) == *current;
    QFont font = item->font(0);
    font.setBold(playing);
    for (int c = 0; c < kColumns; ++c) item->setFont(c, font);
    if (playing) songs_->setCurrentItem(item);
  }
  previous_->setEnabled(current && *current > 0);
  // With nothing playing yet, Next is open as long as there are songs. In a list of three it
  // closes at index 2, since 2 + 1 is not below 3.
  next_->setEnabled(!list_.empty() && (!current || *current + 1 < list_.size()));
  time_->setText(current ? minutes(player_->elapsed()) + " / " + minutes(player_->totalSeconds())
                         : QString());
}

bool PlaylistWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == songs_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      play(songs_->indexOfTopLevelItem(songs_->currentItem()));
      // Returning true consumes the key, so the tree doesn't also act on it.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QString PlaylistWindow::statusText() const {
  return status_->text();
}

}  // namespace kantelo
