#pragma once
// Reading and driving the native windows as a user and the dialog manager would: by messages.

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "win32/controls.h"

namespace kantelo::testing {

inline std::string className(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return win32::narrow(name);
}

// The control's place in its parent's client area.
inline RECT placeOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline SIZE clientSize(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return {r.right, r.bottom};
}

inline LONG styleOf(HWND w) {
  return GetWindowLongW(w, GWL_STYLE);
}

// A click as the button reports it to its window.
inline void click(HWND button) {
  SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// Typed characters, as the keyboard's WM_CHAR messages bring them.
inline void type(HWND box, const std::wstring& text) {
  for (wchar_t c : text) SendMessageW(box, WM_CHAR, c, 1);
}

// The selection of an edit control.
inline std::pair<DWORD, DWORD> selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// Every control Tab visits, from the first, until it comes round again.
inline std::vector<HWND> tabOrder(HWND window) {
  std::vector<HWND> order;
  HWND first = GetNextDlgTabItem(window, nullptr, FALSE);
  for (HWND w = first; w && order.size() < 200; w = GetNextDlgTabItem(window, w, FALSE)) {
    if (!order.empty() && w == first) break;
    order.push_back(w);
  }
  return order;
}

// Drops files on the window as the shell does: a DROPFILES block of wide, NUL-separated paths.
inline void dropFiles(HWND window, const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const auto& p : paths) list += p + L'\0';
  list += L'\0';
  const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  // The window answers the drop and frees the block (DragFinish); its load runs from the queue.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  win32::pumpMessages();
}

}  // namespace kantelo::testing
