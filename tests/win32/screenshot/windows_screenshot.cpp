// Takes the README's pictures of the native windows: the main window after a corpus file was
// dropped on it (loaded into the virtual APU_DLL.DLL beside this program), and the driver panel as
// it first opens beside it, the playlist window with a folder of songs, the third one playing, and
// the voice view (Voices...) a moment into that song with voices 7 and 8 muted. Each window's
// client area is copied off the screen into a BMP.
// Usage: kantelo_screenshot_win32.exe SONG FORM1_BMP FRMTOP_BMP FOLDER PLAYLIST_BMP VOICES_BMP

#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/clock.h"
#include "port/dynamic_port_library.h"
#include "win32/controls.h"
#include "win32/form1_window.h"
#include "win32/frm_to_p_window.h"
#include "win32/playlist_window.h"
#include "win32/voice_window.h"

namespace {

// The client area, as the Linux pictures show the windows (a display without a window manager
// draws no frame around them).
bool saveWindow(HWND window, const wchar_t* path) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  const RECT r{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(dc, old);
  BITMAPINFOHEADER info{sizeof(info), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int stride = (w * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<std::size_t>(stride) * h);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(info) + pixels.size()),
                        0, 0, sizeof(BITMAPFILEHEADER) + sizeof(info)};
  FILE* out = _wfopen(path, L"wb");
  if (!out) return false;
  fwrite(&file, sizeof(file), 1, out);
  fwrite(&info, sizeof(info), 1, out);
  fwrite(pixels.data(), 1, pixels.size(), out);
  return fclose(out) == 0;
}

// Lets the windows paint for a moment of wall time.
void settle(int milliseconds) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (GetTickCount() < until) {
    kantelo::win32::pumpMessages();
    Sleep(10);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 7) {
    std::fprintf(
        stderr, "usage: kantelo_screenshot_win32 SONG FORM1_BMP FRMTOP_BMP FOLDER PLAYLIST_BMP VOICES_BMP\n");
    return 2;
  }
  kantelo::SteadyClock clock;
  kantelo::DynamicPortLibrary port;
  kantelo::win32::Form1Window form1(port, clock);
  form1.setMessageDisplay([](const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  });
  SetWindowPos(form1.window(), nullptr, 16, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form1.show();
  settle(300);

  // Dropped as the shell drops it.
  const std::wstring song = std::wstring(argv[1]) + L'\0' + L'\0';
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + song.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), song.data(), song.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  SendMessageW(form1.window(), WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  settle(1500);

  form1.driverPanel().setDriverPanelVisible(true);
  settle(500);
  bool ok = saveWindow(form1.window(), argv[2]) && saveWindow(form1.driverPanelWindow()->window(), argv[3]);

  kantelo::win32::PlaylistWindow& playlist = form1.playlistWindow();
  SetWindowPos(playlist.window(), nullptr, 16, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  playlist.show();
  playlist.presenter().open(argv[4]);
  playlist.presenter().rowActivated(2);
  settle(1000);
  ok = ok && saveWindow(playlist.window(), argv[5]);
  ShowWindow(playlist.window(), SW_HIDE);

  kantelo::win32::VoiceWindow& voices = form1.voiceWindow();
  SetWindowPos(voices.window(), nullptr, 16, 420, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  voices.show();
  voices.presenter().voiceClicked(6, false);
  voices.presenter().voiceClicked(7, false);
  settle(1000);
  ok = ok && saveWindow(voices.window(), argv[6]);
  LocalFree(argv);
  return ok ? 0 : 1;
}
