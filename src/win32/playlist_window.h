#pragma once
// The playlist window as a native Win32 window: a view of PlaylistPresenter built from the same
// layout table as the Qt window, its list a report-style list view whose playing row is drawn in
// the bold font the columns were sized for.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "control/playlist_presenter.h"
#include "win32/control_setters.h"
#include "win32/controls.h"

namespace kantelo::win32 {

class PlaylistWindow final : public TopLevelWindow, public ControlSetters<PlaylistWindowView> {
 public:
  static constexpr UINT_PTR kTickTimer = 1;  // playlistTimer

  // Creates the window hidden.
  PlaylistWindow(Clock& clock, PlaylistPresenter::LoadEntry load, std::function<void()> openVoices,
                 PlaylistHooks hooks = {});
  ~PlaylistWindow() override;

  PlaylistPresenter& presenter() { return *presenter_; }
  void show();
  // The list's cell text and whether a row is drawn bold (the playing one).
  std::string cellText(int row, int column) const;
  bool rowIsBold(int row) const { return playing_ && static_cast<std::size_t>(row) == *playing_; }
  HFONT boldFont() const { return boldFont_; }

 private:
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void dpiChanged(int oldDpi) override;
  void makeBoldFont();
  LRESULT notify(const NMHDR& header);
  void scrolled(HWND control, WORD code);
  void command(HWND control, WORD code);
  std::optional<std::size_t> chosenRow() const;

  // PlaylistWindowView, for the presenter only
  void setRows(const std::vector<PlaylistRowTexts>& rows) override;
  void setPlayingRow(std::optional<std::size_t> row) override;
  void setColumnWidths(const std::array<int, playlist_window::kColumns>& widths) override;
  void setCell(std::size_t row, std::size_t column, const std::string& text) override;
  int boldCellWidth(const std::string& text) const override;
  double scale() const override;
  std::optional<std::filesystem::path> choosePath(bool folder) override;

  HWND list_ = nullptr;
  HFONT boldFont_ = nullptr;
  std::optional<std::size_t> playing_;
  std::unique_ptr<PlaylistPresenter> presenter_;
};

}  // namespace kantelo::win32
