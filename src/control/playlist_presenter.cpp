#include "control/playlist_presenter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "base/error.h"
#include "base/text_format.h"
#include "control/playlist_layout.h"
#include "player/song_loop.h"
#include "spc/song_length.h"

namespace kantelo {

namespace {

namespace pw = playlist_window;

// The tagged length; else the one found by running the song, as it is played, marked as found.
std::string lengthText(const player::PlaylistEntry& e, const player::LoopPlay& rule) {
  if (e.length.known()) return timesText(e.length.lengthSeconds, e.length.fadeSeconds);
  if (e.detected) {
    const SongLength played = player::playLength(*e.detected, rule);
    if (played.known())
      return timesText(played.lengthSeconds, played.fadeSeconds) + std::string(pw::kFoundMark);
  }
  return "-";
}

PlaylistRowTexts rowTexts(const player::PlaylistEntry& e, const player::LoopPlay& rule) {
  PlaylistRowTexts row;
  row.cells[pw::kTrack] = e.track > 0 ? std::to_string(e.track) : "";
  row.cells[pw::kGame] = e.game;
  row.cells[pw::kSong] = e.song.empty() ? e.name : e.song;
  row.cells[pw::kArtist] = e.artist;
  row.cells[pw::kLength] = lengthText(e, rule);
  row.songTip = e.name;
  return row;
}

std::string problemText(const player::PlaylistProblem& p) {
  return p.name.empty() ? p.message : p.name + ": " + p.message;
}

// "set.zip: 3 songs; 1 not listed: Set/link.spc: ...": what befell the whole folder or archive
// follows the count of songs, and only the files and entries left out are counted.
std::string statusOf(const std::string& source, const player::Playlist& list) {
  std::string status = source + ": " + std::to_string(list.size()) + (list.size() == 1 ? " song" : " songs");
  std::vector<std::string> entries;
  for (const auto& p : list.problems()) {
    if (p.wholeList)
      status += "; " + p.message;
    else
      entries.push_back(problemText(p));
  }
  if (!entries.empty()) status += "; " + std::to_string(entries.size()) + " not listed: ";
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) on a literal + std::string here.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) status += "; ";
    status += entries[i];
  }
  return status;
}

std::string tipOf(const player::Playlist& list) {
  std::string tip;
  for (const auto& p : list.problems()) {
    if (!tip.empty()) tip += "\n";
    tip += problemText(p);
  }
  return tip;
}

}  // namespace

bool opensAsPlaylist(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return true;
  std::string name = textFromPath(path.filename());
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 10> kArchiveEndings = {
      ".rsn", ".rar", ".zip", ".7z", ".tar", ".tar.gz", ".tgz", ".tar.bz2", ".tar.xz", ".txz"};
  return std::any_of(kArchiveEndings.begin(), kArchiveEndings.end(), [&](std::string_view e) {
    return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  });
}

PlaylistPresenter::PlaylistPresenter(Clock& clock, PlaylistWindowView& view, LoadEntry load,
                                     std::function<void()> openVoices)
    : clock_(clock),
      view_(view),
      load_(std::move(load)),
      openVoices_(std::move(openVoices)),
      player_(std::make_unique<player::PlaylistPlayer>(
          list_, clock, [this](std::size_t i) { loadEntry(i); }, times_)) {
  sizeColumns({});
  // Voices... is offered where there is a voice view to open.
  view_.setEnabled(pw::kVoices, static_cast<bool>(openVoices_));
  showCurrent();
}

PlaylistPresenter::~PlaylistPresenter() = default;

void PlaylistPresenter::openClicked(bool folder) {
  if (loading_) return;
  if (const auto path = view_.choosePath(folder)) open(*path);
}

void PlaylistPresenter::open(const std::filesystem::path& path) {
  // The player refers to the list: it stops before the list changes under it.
  player_->stop();
  list_ = player::Playlist::open(path);
  const std::string name = textFromPath(path.filename());
  showList(name.empty() ? textFromPath(path) : name);
}

void PlaylistPresenter::showList(const std::string& source) {
  showRows();
  status_ = statusOf(source, list_);
  view_.setText(pw::kStatus, status_);
  view_.setToolTip(pw::kStatus, tipOf(list_));
  showCurrent();
}

void PlaylistPresenter::showRows() {
  std::vector<PlaylistRowTexts> rows;
  rows.reserve(list_.size());
  for (const player::PlaylistEntry& e : list_.entries()) rows.push_back(rowTexts(e, times_.detected));
  view_.setRows(rows);
  sizeColumns(rows);
}

// A song without a tagged length is run ahead once, faster than real time, to find its loop or its
// end; it then plays intro and loops and the fade, and its row says the length was found.
void PlaylistPresenter::detectLength(std::size_t i) {
  if (list_[i].length.known() || list_[i].detected) return;
  try {
    list_.setDetected(i, player::findSongLength(list_.bytesOf(i)));
  } catch (const KanteloError&) {
    // The load reports the file that has gone.
    return;
  }
  showRows();
}

// Each column as wide as its header and its texts in the playing row's bold font, so no row is
// cut when it plays, up to a bound that grows with the font.
void PlaylistPresenter::sizeColumns(const std::vector<PlaylistRowTexts>& rows) {
  static const std::array<std::string_view, pw::kColumns> kTitles = [] {
    std::array<std::string_view, pw::kColumns> titles{};
    const std::string_view all = layoutText(kPlaylistLayout, pw::kSongs);
    std::size_t start = 0;
    for (std::size_t c = 0; c < pw::kColumns; ++c) {
      const std::size_t end = std::min(all.find('\t', start), all.size());
      titles[c] = all.substr(start, end - start);
      start = end + 1;
    }
    return titles;
  }();
  const int bound = view_.boldCellWidth(std::string(pw::kMaxColumnLetters, 'n'));
  std::array<int, pw::kColumns> widths{};
  for (std::size_t c = 0; c < pw::kColumns; ++c) {
    if (c == pw::kSong) continue;
    int width = view_.boldCellWidth(std::string(kTitles[c]));
    for (const PlaylistRowTexts& row : rows) width = std::max(width, view_.boldCellWidth(row.cells[c]));
    widths[c] = std::min(width, bound);
  }
  view_.setColumnWidths(widths);
}

void PlaylistPresenter::loadEntry(std::size_t i) {
  // A load yields to the event loop; the timer must not move on while the song is still going in.
  loading_ = true;
  detectLength(i);
  const auto [length, fade] = player_->timesOf(i);
  load_(list_[i], length, fade);
  loading_ = false;
}

void PlaylistPresenter::rowActivated(std::optional<std::size_t> row) {
  if (!row || loading_) return;
  player_->play(*row);
  showCurrent();
}

void PlaylistPresenter::nextClicked() {
  if (loading_) return;
  player_->next();
  showCurrent();
}

void PlaylistPresenter::previousClicked() {
  if (loading_) return;
  player_->previous();
  showCurrent();
}

void PlaylistPresenter::voicesClicked() {
  if (openVoices_) openVoices_();
}

void PlaylistPresenter::tick() {
  if (loading_) return;
  if (player_->tick()) {
    showCurrent();
    return;
  }
  showTime();
}

void PlaylistPresenter::showTime() {
  view_.setText(pw::kTime, player_->current() ? timesText(player_->elapsed(), 0) + " / " +
                                                    timesText(player_->totalSeconds(), 0)
                                              : "");
}

void PlaylistPresenter::showCurrent() {
  const auto current = player_->current();
  view_.setPlayingRow(current);
  view_.setEnabled(pw::kPrevious, current && *current > 0);
  view_.setEnabled(pw::kNext, !list_.empty() && (!current || *current + 1 < list_.size()));
  showTime();
}

}  // namespace kantelo
