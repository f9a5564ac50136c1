#include "control/playlist_presenter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/error.h"
#include "base/text_format.h"
#include "control/playlist_layout.h"
#include "player/recording.h"
#include "player/song_loop.h"
#include "player/whole_file.h"
#include "spc/echo_clear.h"
#include "spc/song_length.h"
#include "spc/spc_file.h"
#include "spc/tag_writer.h"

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

std::size_t framesOf(double seconds) {
  return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * player::kOutputRate));
}

bool needsSearch(const player::PlaylistEntry& e) {
  return !e.length.known() && !e.detected;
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

// "1:05" or "65" (spaces around it aside) as seconds; none when it is neither or is longer than the
// tags can hold.
std::optional<std::uint32_t> parseTagSeconds(std::string_view text) {
  const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, last - first + 1);
  const auto number = [](std::string_view digits) -> std::optional<std::uint32_t> {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    std::uint32_t n = 0;
    for (const char d : digits) {
      if (d < '0' || d > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(d - '0');
    }
    return n;
  };
  std::optional<std::uint32_t> seconds;
  if (const auto colon = text.find(':'); colon == std::string_view::npos) {
    seconds = number(text);
  } else {
    const std::string_view ss = text.substr(colon + 1);
    const auto minutes = number(text.substr(0, colon)), rest = number(ss);
    if (minutes && rest && ss.size() == 2 && *rest < 60) seconds = *minutes * 60 + *rest;
  }
  if (seconds && *seconds > pw::kMostTagSeconds) return std::nullopt;
  return seconds;
}

// The whole file, the extended chunk and whatever follows it too: all of it is written back.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path) {
  const SpcFile file(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  file.readAt(0, bytes);
  return bytes;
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
                                     std::function<void()> openVoices, PlaylistHooks hooks)
    : clock_(clock),
      view_(view),
      load_(std::move(load)),
      openVoices_(std::move(openVoices)),
      hooks_(std::move(hooks)),
      player_(std::make_unique<player::PlaylistPlayer>(
          list_, clock, [this](std::size_t i) { loadEntry(i); }, times_)),
      lengths_(std::make_unique<LengthSearch>()) {
  sizeColumns({});
  // Voices... is offered where there is a voice view to open.
  view_.setEnabled(pw::kVoices, static_cast<bool>(openVoices_));
  std::vector<std::string> loops;
  for (int n = 1; n <= pw::kMostLoops; ++n) loops.push_back(std::to_string(n));
  view_.setItems(pw::kLoops, loops);
  view_.setValue(pw::kLoops, times_.detected.loops - 1);
  view_.setToolTip(pw::kLoops, std::string(pw::kLoopsTip));
  view_.setToolTip(pw::kPosition, std::string(pw::kPositionTip));
  showCurrent();
  showTags();
}

PlaylistPresenter::~PlaylistPresenter() = default;

void PlaylistPresenter::openClicked(bool folder) {
  if (loading_) return;
  if (const auto path = view_.choosePath(folder)) open(*path);
}

void PlaylistPresenter::open(const std::filesystem::path& path) {
  // The player refers to the list: it stops before the list changes under it. What is searched for
  // the old list means other songs in the new one.
  player_->stop();
  lengths_->cancel();
  seek_.reset();
  list_ = player::Playlist::open(path);
  const std::string name = textFromPath(path.filename());
  showList(name.empty() ? textFromPath(path) : name);
  searchFrom(0);
}

void PlaylistPresenter::showList(const std::string& source) {
  showRows();
  status_ = statusOf(source, list_);
  view_.setText(pw::kStatus, status_);
  view_.setToolTip(pw::kStatus, tipOf(list_));
  showCurrent();
}

std::vector<PlaylistRowTexts> PlaylistPresenter::rows() const {
  std::vector<PlaylistRowTexts> rows;
  rows.reserve(list_.size());
  for (const player::PlaylistEntry& e : list_.entries()) rows.push_back(rowTexts(e, times_.detected));
  return rows;
}

void PlaylistPresenter::showRows() {
  const auto shown = rows();
  view_.setRows(shown);
  sizeColumns(shown);
  // The first row is chosen, as the view was told; the old list's row meant another song.
  chosen_.reset();
  showTags();
  chooseRow(shown.empty() ? std::nullopt : std::optional<std::size_t>(0));
}

// Only the lengths change: the row the user has chosen stays chosen.
void PlaylistPresenter::showLengths() {
  const auto shown = rows();
  for (std::size_t i = 0; i < shown.size(); ++i) view_.setCell(i, pw::kLength, shown[i].cells[pw::kLength]);
  sizeColumns(shown);
}

// A song without a tagged length is run ahead once, faster than real time and away from the
// window's thread, to find its loop or its end: the one about to play first, then the next few.
void PlaylistPresenter::searchFrom(std::size_t i) {
  std::vector<LengthSearch::Job> jobs;
  for (std::size_t j = i; j < list_.size() && jobs.size() <= pw::kSearchAhead; ++j)
    if (needsSearch(list_[j])) jobs.push_back({j, list_[j], echoClear()});
  lengths_->search(std::move(jobs));
}

// A length found plays intro, loops and the fade, and its row says it was found; the playing
// song's time is put right at once.
void PlaylistPresenter::takeLengths() {
  bool shown = false;
  for (LengthSearch::Found& found : lengths_->takeFound()) {
    if (found.index >= list_.size() || !found.length || !needsSearch(list_[found.index])) continue;
    list_.setDetected(found.index, *found.length);
    shown = true;
    if (player_->current() == found.index) timesChanged();
  }
  if (shown) showLengths();
}

void PlaylistPresenter::timesChanged() {
  // Inside a load the load's own fade is yet to be set.
  if (loading_ || !player_->current()) return;
  fadeFrom(player_->elapsed());
  if (seek_) seek_->setHorizon(framesOf(player_->totalSeconds()));
  showTime();
}

// What is left of the playing song's length and fade at seconds of its time. Within the fade,
// what is left of it fades from full volume: the fade of a port library starts from there.
std::pair<double, double> PlaylistPresenter::timesFrom(double seconds) const {
  const double left = player_->lengthSeconds() - seconds;
  if (left >= 0) return {left, player_->fadeSeconds()};
  return {0.0, std::max(0.0, player_->fadeSeconds() + left)};
}

void PlaylistPresenter::fadeFrom(double seconds) {
  if (!hooks_.fade) return;
  const auto [length, fade] = timesFrom(seconds);
  hooks_.fade(length, fade);
}

EchoClear PlaylistPresenter::echoClear() const {
  return hooks_.echoClear ? hooks_.echoClear() : EchoClear::No;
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

// A song whose length is still being searched for plays by the default and is put right when the
// search ends. Its seeks are made ahead while it plays.
void PlaylistPresenter::loadEntry(std::size_t i) {
  // A load yields to the event loop; the timer must not move on while the song is still going in.
  loading_ = true;
  seek_.reset();
  draggedTo_.reset();
  seekingTo_.reset();
  takeLengths();
  searchFrom(i);
  const auto [length, fade] = player_->timesOf(i);
  load_(list_[i], length, fade);
  try {
    seek_ = std::make_unique<SeekAhead>(list_.bytesOf(i), echoClear(), framesOf(length + fade));
  } catch (const KanteloError&) {
    // The file has gone, which the load has said: the song cannot be sought in.
  }
  loading_ = false;
}

void PlaylistPresenter::positionDragged(int seconds) {
  if (!player_->current()) return;
  draggedTo_ = seconds;
  showTime();
}

void PlaylistPresenter::valueChanged(std::string_view control, int value) {
  if (control == pw::kPosition && !settingPosition_) positionChosen(value);
  if (control == pw::kLoops && value >= 0) loopsChosen(static_cast<std::size_t>(value));
}

void PlaylistPresenter::positionChosen(int seconds) {
  draggedTo_.reset();
  if (loading_ || !seek_ || !player_->current()) return;
  seekingTo_ = std::clamp<double>(seconds, 0.0, player_->totalSeconds());
  seek_->seek(framesOf(*seekingTo_));
  showTime();
}

// The seek made is loaded as the song was, and the song's time goes on from there: the fade and
// the move to the next song follow.
void PlaylistPresenter::takeSeek() {
  if (!seek_ || !player_->current()) return;
  std::optional<SeekAhead::State> state = seek_->takeState();
  if (!state) return;
  const std::size_t i = *player_->current();
  player::PlaylistEntry there = list_[i];
  there.path.clear();
  there.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(state->image));
  const double seconds = static_cast<double>(state->frame) / player::kOutputRate;
  const auto [length, fade] = timesFrom(seconds);
  loading_ = true;
  seekingTo_.reset();
  load_(there, length, fade);
  loading_ = false;
  player_->setElapsed(seconds);
}

void PlaylistPresenter::loopsChosen(std::size_t choice) {
  times_.detected.loops = static_cast<int>(std::min<std::size_t>(choice, pw::kMostLoops - 1)) + 1;
  player_->setTimes(times_);
  showLengths();
  if (const auto current = player_->current(); current && !list_[*current].length.known()) timesChanged();
}

void PlaylistPresenter::windowClosed() {
  lengths_->search({});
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

void PlaylistPresenter::clicked(std::string_view control) {
  if (control == pw::kOpenFolder || control == pw::kOpenFile) {
    openClicked(control == pw::kOpenFolder);
    return;
  }
  using Click = void (PlaylistPresenter::*)();
  static constexpr std::pair<std::string_view, Click> kClicks[] = {
      {pw::kPrevious, &PlaylistPresenter::previousClicked},
      {pw::kNext, &PlaylistPresenter::nextClicked},
      {pw::kVoices, &PlaylistPresenter::voicesClicked},
      {pw::kSaveTags, &PlaylistPresenter::saveTagsClicked}};
  for (const auto& [name, click] : kClicks) {
    if (control == name) (this->*click)();
  }
}

void PlaylistPresenter::voicesClicked() {
  if (openVoices_) openVoices_();
}

void PlaylistPresenter::rowChosen(std::optional<std::size_t> row) {
  chooseRow(row);
}

// The same row chosen again (as a window reports a row it is given) keeps what is being typed.
void PlaylistPresenter::chooseRow(std::optional<std::size_t> row) {
  if (row && *row >= list_.size()) row.reset();
  if (row == chosen_) return;
  chosen_ = row;
  showTags();
}

// The chosen song's tags in the boxes; only a song with a file of its own can be written.
void PlaylistPresenter::showTags() {
  shownTags_ = {};
  if (chosen_) {
    const player::PlaylistEntry& e = list_[*chosen_];
    shownTags_ = {e.song, e.game, e.artist, e.length.known() ? timesText(e.length.lengthSeconds, 0) : ""};
  }
  const bool writable = chosen_ && !list_[*chosen_].path.empty();
  const std::string_view tip = !chosen_ ? pw::kNoSongTip : writable ? pw::kSaveTagsTip : pw::kInArchiveTip;
  for (std::size_t b = 0; b < pw::kTagBoxes; ++b) {
    view_.setText(pw::kTagBoxNames[b], shownTags_[b]);
    view_.setEnabled(pw::kTagBoxNames[b], writable);
    view_.setToolTip(pw::kTagBoxNames[b], std::string(tip));
  }
  view_.setEnabled(pw::kSaveTags, writable);
  view_.setToolTip(pw::kSaveTags, std::string(tip));
}

void PlaylistPresenter::setStatus(std::string text) {
  status_ = std::move(text);
  view_.setText(pw::kStatus, status_);
}

// Only the boxes changed from what they were given are written, so an untouched tag keeps its bytes.
// The file is replaced whole once the new one is complete, as every file the program writes.
void PlaylistPresenter::saveTagsClicked() {
  if (loading_ || !chosen_ || list_[*chosen_].path.empty()) return;
  const std::size_t i = *chosen_;
  const std::string name = list_[i].name;
  std::array<std::string, pw::kTagBoxes> typed;
  for (std::size_t b = 0; b < pw::kTagBoxes; ++b) typed[b] = view_.text(pw::kTagBoxNames[b]);
  TagEdits edits;
  if (typed[pw::kLengthBox] != shownTags_[pw::kLengthBox]) {
    edits.seconds = parseTagSeconds(typed[pw::kLengthBox]);
    if (!edits.seconds) {
      setStatus("Length \"" + typed[pw::kLengthBox] + "\" is not m:ss or seconds up to " +
                std::to_string(pw::kMostTagSeconds) + "; nothing written to " + name);
      return;
    }
  }
  const std::array<std::optional<std::string>*, 3> texts = {&edits.title, &edits.game, &edits.artist};
  for (std::size_t b = 0; b < texts.size(); ++b)
    if (typed[b] != shownTags_[b]) *texts[b] = typed[b];
  if (!edits.title && !edits.game && !edits.artist && !edits.seconds) {
    setStatus("No tag changed; nothing written to " + name);
    return;
  }
  try {
    const std::filesystem::path path = list_[i].path;
    player::writeWholeFile(path, applyTagEdits(readWholeFile(path), edits));
    list_.reread(i);
  } catch (const KanteloError& e) {
    setStatus("Tags not saved to " + name + ": " + e.description());
    return;
  }
  const PlaylistRowTexts row = rowTexts(list_[i], times_.detected);
  for (std::size_t c = 0; c < pw::kColumns; ++c) view_.setCell(i, c, row.cells[c]);
  sizeColumns(rows());
  showTags();
  setStatus("Tags saved to " + name);
  if (player_->current() == i) timesChanged();
}

void PlaylistPresenter::tick() {
  if (loading_) return;
  takeLengths();
  takeSeek();
  if (player_->tick()) {
    // After the last song nothing plays: its checkpoints go.
    if (!player_->current()) seek_.reset();
    showCurrent();
    return;
  }
  showTime();
}

// The time played and the song's whole time, or where a seek goes; the position follows the time
// except while it is dragged.
void PlaylistPresenter::showTime() {
  const bool playing = player_->current().has_value();
  const double total = playing ? player_->totalSeconds() : 0.0;
  std::string text;
  if (playing) {
    const auto [prefix, at] = draggedTo_   ? std::pair(pw::kSeekTo, *draggedTo_)
                              : seekingTo_ ? std::pair(pw::kSeeking, *seekingTo_)
                                           : std::pair(std::string_view(), player_->elapsed());
    text = std::string(prefix) + timesText(at, 0) + " / " + timesText(total, 0);
    if (!draggedTo_) showPosition(static_cast<int>(std::ceil(total)), static_cast<int>(std::min(at, total)));
  } else {
    showPosition(0, 0);
  }
  view_.setText(pw::kTime, text);
  view_.setEnabled(pw::kPosition, playing && seek_ != nullptr);
}

// A window may report a value it is given, or one its range moves, as a change: no seek is made
// from those.
void PlaylistPresenter::showPosition(int maximum, int value) {
  settingPosition_ = true;
  view_.setRange(pw::kPosition, 0, maximum);
  view_.setValue(pw::kPosition, value);
  settingPosition_ = false;
}

void PlaylistPresenter::showCurrent() {
  const auto current = player_->current();
  view_.setPlayingRow(current);
  if (current) chooseRow(current);
  view_.setEnabled(pw::kPrevious, current && *current > 0);
  view_.setEnabled(pw::kNext, !list_.empty() && (!current || *current + 1 < list_.size()));
  showTime();
}

}  // namespace kantelo
