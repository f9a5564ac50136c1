#include "win32/script_box.h"

#include <algorithm>
#include <string>

namespace kantelo::win32 {

std::string Win32ScriptBox::text() const {
  std::string text;
  std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(edit_)) + 1, L'\0');
  wide.resize(static_cast<std::size_t>(GetWindowTextW(edit_, wide.data(), static_cast<int>(wide.size()))));
  // One byte per character, so positions carry over; a script is plain ASCII and anything else
  // only has to stay unequal to it.
  for (wchar_t c : wide) text += c < 128 ? static_cast<char>(c) : '?';
  return text;
}

void Win32ScriptBox::select(int start, int length) {
  const int size = GetWindowTextLengthW(edit_);
  const int from = std::clamp(start, 0, size);
  const int to = std::clamp(start + length, from, size);
  SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
  SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  // A run does not return to the message loop while it waits: paint now, so the line shows.
  UpdateWindow(edit_);
}

bool Win32ScriptBox::cancelRequested() {
  // Esc as the keyboard has it now, without processing any message.
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

}  // namespace kantelo::win32
