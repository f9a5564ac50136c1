#pragma once
// The voice view as a native Win32 window: a view of VoicePresenter, its status line and save
// buttons built from the layout table, its meters drawn with GDI from the presenter's grid, all at
// the window's dpi. The exports ask through GetSaveFileNameW (the stems through the folder dialog)
// and show their progress in a modal box with Cancel.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "control/voice_presenter.h"
#include "win32/control_setters.h"
#include "win32/controls.h"

namespace kantelo::win32 {

class VoiceWindow final : public TopLevelWindow, public ControlSetters<VoiceWindowView> {
 public:
  // Asks where to save: the chosen path (UTF-8), or nothing. Tests, which cannot answer a modal
  // dialog, replace it.
  using SaveDialog = std::function<std::optional<std::string>(HWND owner, const voices::SaveKind& kind)>;
  // Asks for a folder (Save stems...): the chosen one (UTF-8), or nothing. Replaced by tests too.
  using FolderDialog = std::function<std::optional<std::string>(HWND owner, std::string_view caption)>;
  static constexpr UINT_PTR kRefreshTimer = 1;  // voiceTimer
  static constexpr const wchar_t kProgressClass[] = L"KanteloExportProgress";

  // As VoicePresenter's. Created hidden, with no owner window.
  VoiceWindow(ApuInspector* inspector, VoicePresenter::SongSource song, std::function<EchoClear()> echoClear);
  ~VoiceWindow() override;

  VoicePresenter& presenter() { return *presenter_; }
  void show();
  void setSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
  void setFolderDialog(FolderDialog dialog) { folderDialog_ = std::move(dialog); }

  // VoiceWindowView
  void showReadings(const std::optional<VoiceReadings>& readings, std::uint8_t muted) override;
  std::optional<std::string> chooseSaveFile(const voices::SaveKind& kind) override;
  std::optional<std::string> chooseFolder(std::string_view caption) override;
  void startProgress(const std::string& text, int total) override;
  bool progressed(int value) override;
  void endProgress() override;

 private:
  class ProgressBox;
  static LRESULT CALLBACK metersProc(HWND meters, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
  void dpiChanged(int oldDpi) override;
  void placeMeters();
  void paintMeters(HDC dc) const;

  std::optional<VoiceReadings> readings_;
  std::uint8_t muted_ = 0;
  SaveDialog saveDialog_;
  FolderDialog folderDialog_;
  std::unique_ptr<ProgressBox> progress_;
  std::unique_ptr<VoicePresenter> presenter_;  // last: it shows the first readings as it is made
};

}  // namespace kantelo::win32
