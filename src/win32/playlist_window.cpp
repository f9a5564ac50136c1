/*
 * Shows the playlist in a report-style list view and turns window messages into presenter calls.
 * The presenter fills rows, cells and column widths through the view methods, while clicks,
 * selection changes, slider moves and timer ticks go back to it from handle(). playing_ links the
 * two halves of the bold row: setPlayingRow() stores it and the custom drawing in notify() reads
 * it through rowIsBold(). Creating the controls can already send messages, so handlers that may
 * run that early check presenter_ first.
 */
#include "win32/playlist_window.h"

#include <commctrl.h>

#include <string>

#include "base/text_format.h"
#include "control/playlist_layout.h"
#include "win32/control_factory.h"
#include "win32/file_dialogs.h"

namespace kantelo::win32 {

namespace {

namespace pw = playlist_window;

// What a list view's cell leaves around its text at 96 dpi: its margins each side and the header's
// divider.
constexpr int kCellMargins = 14;

}  // namespace

PlaylistWindow::PlaylistWindow(Clock& clock, PlaylistPresenter::LoadEntry load,
                               std::function<void()> openVoices, PlaylistHooks hooks) {
  create(L"KanteloPlaylist", kPlaylistTitle, kPlaylistWidth, kPlaylistHeight);
  toolTips_ = std::make_unique<ToolTips>(window_);
  layOut(kPlaylistLayout, namedControls_, SliderMinimum::Bottom);
  list_ = namedControls_.find(pw::kSongs);
  for (const pw::Column c : pw::kRightAligned) {
    LVCOLUMNW column{};
    // With LVCF_FMT alone in the mask, the column's title and width stay as they are.
    column.mask = LVCF_FMT;
    column.fmt = LVCFMT_RIGHT;
    SendMessageW(list_, LVM_SETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  // Needs list_ for the font it copies, and comes before the presenter, which can ask for bold
  // text widths as soon as it exists.
  makeBoldFont();
  presenter_ = std::make_unique<PlaylistPresenter>(clock, *this, std::move(load), std::move(openVoices),
                                                   std::move(hooks));
  // Runs until WM_DESTROY, whether the window is shown or hidden.
  SetTimer(window_, kTickTimer, kPlaylistTickMs, nullptr);
}

PlaylistWindow::~PlaylistWindow() {
  // The window goes while this class's handle() and the members it uses still exist; by the time a
  // base destructor runs, both are gone. The bold font follows once no list is left to draw with
  // it.
  if (IsWindow(window_)) DestroyWindow(window_);
  if (boldFont_) DeleteObject(boldFont_);
}

void PlaylistWindow::show() {
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
}

void PlaylistWindow::makeBoldFont() {
  if (boldFont_) DeleteObject(boldFont_);
  LOGFONTW face{};
  // Copies the font the list has now, size included, and changes only the weight, so it has to run
  // again whenever the list gets another font.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0)), sizeof(face), &face);
  face.lfWeight = FW_BOLD;
  boldFont_ = CreateFontIndirectW(&face);
}

// The list has its font at the new dpi: the bold one follows, and the columns keep their share.
void PlaylistWindow::dpiChanged(int oldDpi) {
  makeBoldFont();
  for (std::size_t c = 0; c < pw::kColumns; ++c) {
    const auto width = static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, c, 0));
    // Scales by new over old dpi: a column of 200 pixels going from 96 to 144 dpi becomes 300.
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, c, MulDiv(width, dpi(), oldDpi));
  }
}

std::string PlaylistWindow::cellText(int row, int column) const {
  wchar_t text[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  // The count includes the terminator, so at most 511 characters of a cell come back.
  item.cchTextMax = 512;
  SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return narrow(text);
}

std::optional<std::size_t> PlaylistWindow::chosenRow() const {
  // Starting from -1 makes the search include row 0. The list view answers -1 when no row is
  // selected, which becomes nullopt.
  const auto row = SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  return row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row));
}

void PlaylistWindow::setRows(const std::vector<PlaylistRowTexts>& rows) {
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  // The old number means nothing among the new rows; kept, it would draw an unrelated row in bold.
  playing_.reset();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < pw::kColumns; ++c) {
      std::wstring text = widen(rows[r].cells[c]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.iSubItem = static_cast<int>(c);
      item.pszText = text.data();
      // Column 0 inserts the row and the others fill it, so column 0 has to come first. An insert
      // takes its row from iItem, while LVM_SETITEMTEXTW takes it from wParam: row 2, column 1 is
      // sent with wParam 2 and iSubItem 1.
      SendMessageW(list_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  // Selecting the first row sends LVN_ITEMCHANGED at once, so the presenter's rowChosen() runs
  // before setRows() has returned.
  if (!rows.empty()) {
    LVITEMW first{};
    first.stateMask = first.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  }
}

void PlaylistWindow::setPlayingRow(std::optional<std::size_t> row) {
  // Stored before the selection changes, so that a callback or repaint set off below already sees
  // the new row. With nullopt the selection stays and only the bold goes.
  playing_ = row;
  if (row) {
    LVITEMW item{};
    item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list_, LVM_SETITEMSTATE, *row, reinterpret_cast<LPARAM>(&item));
    SendMessageW(list_, LVM_ENSUREVISIBLE, *row, FALSE);
  }
  // Repaints the whole list, as the row that was playing before has to lose its bold face too.
  InvalidateRect(list_, nullptr, FALSE);
}

void PlaylistWindow::setColumnWidths(const std::array<int, pw::kColumns>& widths) {
  RECT client{};
  GetClientRect(list_, &client);
  // The system gives its metrics at the screen's dpi.
  int rest = client.right - MulDiv(GetSystemMetrics(SM_CXVSCROLL), dpi(), screenDpi());
  for (std::size_t c = 0; c < pw::kColumns; ++c) {
    if (c == pw::kSong) continue;
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, c, widths[c]);
    rest -= widths[c];
  }
  // The song column takes what the others and a vertical scroll bar leave, and its own entry in
  // widths is not used. With a client width of 600, a bar of 17 and 180 for the others it gets
  // 403. Its floor is the width of its bold title, even if the columns then exceed the list.
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, pw::kSong, std::max(rest, boldCellWidth("Song")));
}

void PlaylistWindow::setCell(std::size_t row, std::size_t column, const std::string& text) {
  std::wstring wide = widen(text);
  LVITEMW item{};
  item.iSubItem = static_cast<int>(column);
  item.pszText = wide.data();
  SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int PlaylistWindow::boldCellWidth(const std::string& text) const {
  HDC dc = GetDC(list_);
  // Measured in bold because a row turns bold when it plays; a width taken from the regular face
  // could cut its text.
  HGDIOBJ old = SelectObject(dc, boldFont_);
  const std::wstring wide = widen(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(list_, dc);
  // The measured text is already in pixels for the current dpi, so only the margins are scaled: 14
  // at 96 dpi is 21 at 144.
  return size.cx + scaled(kCellMargins, dpi());
}

double PlaylistWindow::scale() const {
  return dpi() / 96.0;
}

std::optional<std::filesystem::path> PlaylistWindow::choosePath(bool folder) {
  if (folder) {
    const auto chosen = chooseFolderName(window_, pw::kOpenFolderCaption);
    if (!chosen) return std::nullopt;
    return pathFromText(*chosen);
  }
  const auto chosen = chooseOpenFileName(window_, pw::kOpenFileCaption, songTypes());
  if (!chosen) return std::nullopt;
  return pathFromText(*chosen);
}

LRESULT PlaylistWindow::notify(const NMHDR& header) {
  // NMHDR is the first member of the larger structures cast to below, and which one it is depends
  // on the code, so each cast comes after its code is checked.
  if (header.hwndFrom != list_) return 0;
  if (header.code == NM_DBLCLK) {
    const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
    // A double click on the empty part of the list has iItem -1.
    if (click.iItem >= 0) presenter_->rowActivated(static_cast<std::size_t>(click.iItem));
    return 0;
  }
  if (header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Focus and other state changes send this too; the xor leaves only a flip of the selected bit.
    // Moving the selection can report both the row that loses it and the row that gains it, so the
    // choice is read from the list, not from the notification.
    if (presenter_ && (change.uChanged & LVIF_STATE) &&
        ((change.uNewState ^ change.uOldState) & LVIS_SELECTED))
      presenter_->rowChosen(chosenRow());
    return 0;
  }
  if (header.code == NM_CUSTOMDRAW) {
    auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
    // Custom drawing has two steps: this answer asks for a notification per row, and only then can
    // the playing row swap in the bold font. CDRF_NEWFONT tells the list view that the font in the
    // dc has changed.
    if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && rowIsBold(static_cast<int>(draw.nmcd.dwItemSpec))) {
      SelectObject(draw.nmcd.hdc, boldFont_);
      return CDRF_NEWFONT;
    }
  }
  return CDRF_DODEFAULT;
}

// The position while its thumb is dragged shows where it points; at the end of any move (the
// thumb let go, a click beside it, a key) it seeks there.
void PlaylistWindow::scrolled(HWND control, WORD code) {
  if (control != namedControls_.find(pw::kPosition)) return;
  if (code == TB_THUMBTRACK)
    presenter_->positionDragged(controlValue(control));
  else if (code == TB_ENDTRACK)
    presenter_->valueChanged(pw::kPosition, controlValue(control));
}

void PlaylistWindow::command(HWND control, WORD code) {
  const std::string name = namedControls_.nameOf(control);
  // Notification codes are numbered per control class, so the value of CBN_SELCHANGE can mean
  // something else from another control; the name settles it.
  if (code == CBN_SELCHANGE && name == pw::kLoops) presenter_->valueChanged(name, controlValue(control));
  if (code == BN_CLICKED) presenter_->clicked(name);
}

LRESULT PlaylistWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      if (!presenter_) return 0;
      // Enter, through the dialog manager: on the list it plays the chosen row.
      if (LOWORD(wParam) == IDOK && lParam == 0) {
        // With the focus elsewhere, Enter is used up without effect.
        if (GetFocus() == list_) presenter_->rowActivated(chosenRow());
        return 0;
      }
      if (lParam) command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    }
    case WM_HSCROLL:
      if (presenter_ && lParam) scrolled(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_NOTIFY:
      // The result must go back to the list view, which reads its custom drawing answer from it.
      return notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
      if (wParam == kTickTimer && presenter_) presenter_->tick();
      return 0;
    case WM_CTLCOLORSTATIC:
      return faceColours(wParam);
    case WM_CLOSE:
      // Closed, it only hides: the main window keeps it, and the song plays on.
      if (presenter_) presenter_->windowClosed();
      ShowWindow(window_, SW_HIDE);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kTickTimer);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace kantelo::win32
