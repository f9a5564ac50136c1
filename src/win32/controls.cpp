#include "win32/controls.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kantelo::win32 {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return narrow(text);
}

void setWindowText(HWND window, std::string_view utf8) {
  SetWindowTextW(window, widen(utf8).c_str());
}

HWND NamedControls::find(std::string_view name) const {
  for (const auto& [n, control] : controls_) {
    if (n == name) return control;
  }
  return nullptr;
}

std::string NamedControls::nameOf(HWND control) const {
  for (const auto& [n, c] : controls_) {
    if (c == control) return n;
  }
  return {};
}

HFONT dialogFont() {
  static const HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
      return CreateFontIndirectW(&metrics.lfMessageFont);
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

namespace {

int widest(HDC dc, HFONT font, const std::vector<std::wstring>& texts) {
  const HGDIOBJ old = SelectObject(dc, font);
  int w = 0;
  for (const std::wstring& t : texts) {
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    w = std::max(w, static_cast<int>(size.cx));
  }
  SelectObject(dc, old);
  return w;
}

}  // namespace

HFONT fittedFont(HWND control, HFONT font, const std::vector<std::wstring>& texts, int room) {
  LOGFONTW look{};
  if (!GetObjectW(font, sizeof(look), &look)) return nullptr;
  HDC dc = GetDC(control);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  HFONT fitted = nullptr;
  double points = std::abs(look.lfHeight) * 72.0 / dpi;
  while (widest(dc, fitted ? fitted : font, texts) > room && points > 5.0) {
    points -= 0.5;
    look.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    if (fitted) DeleteObject(fitted);
    fitted = CreateFontIndirectW(&look);
  }
  ReleaseDC(control, dc);
  return fitted;
}

SIZE textExtent(HWND control, std::wstring_view text) {
  HDC dc = GetDC(control);
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font ? font : dialogFont());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

HWND createControl(HWND parent, const wchar_t* className, std::string_view text, DWORD style, RECT place,
                   int id, DWORD exStyle) {
  HWND control =
      CreateWindowExW(exStyle, className, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
                      place.top, place.right, place.bottom, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont()), FALSE);
  return control;
}

SIZE outerSize(DWORD style, DWORD exStyle, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return {r.right - r.left, r.bottom - r.top};
}

namespace {

// Esc typed in an edit box. A multi-line edit under the dialog manager answers it by closing its
// window, which would end the program from the script box.
bool escapeInEditBox(const MSG& message) {
  if ((message.message != WM_KEYDOWN && message.message != WM_CHAR) || message.wParam != VK_ESCAPE)
    return false;
  wchar_t name[8] = {};
  return GetClassNameW(message.hwnd, name, 8) && lstrcmpiW(name, L"Edit") == 0;
}

}  // namespace

void dispatch(MSG& message) {
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && escapeInEditBox(message)) {
    // What the dialog manager makes of Esc in any other control: the window's cancel command.
    // A script wait sees the key itself, as it polls the keyboard.
    if (message.message == WM_KEYDOWN) SendMessageW(root, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  if (root && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void pumpMessages() {
  MSG message;
  // The queue's state first: an empty PeekMessage costs a Wine process a yield of its time slice,
  // and the load yields after every 256 bytes.
  while (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    dispatch(message);
  }
}

int runMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  return static_cast<int>(message.wParam);
}

namespace {

// The icon drawn at 32 x 32 units: a grey tile with an eighth note in purple.
HICON drawIcon(int size) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = size;
  header.bV5Height = -size;
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color =
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, color);
  const auto at = [size](double units) { return static_cast<int>(std::lround(units * size / 32.0)); };
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HPEN border = CreatePen(PS_SOLID, std::max(1, at(1.5)), RGB(0x55, 0x55, 0x66));
  HBRUSH tile = CreateSolidBrush(RGB(0xC8, 0xC8, 0xD0));
  SelectObject(dc, border);
  SelectObject(dc, tile);
  RoundRect(dc, at(1.5), at(1.5), at(30.5), at(30.5), at(10), at(10));
  HBRUSH ink = CreateSolidBrush(RGB(0x4B, 0x2E, 0x83));
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, ink);
  Ellipse(dc, at(7), at(19), at(17), at(26.5));
  Rectangle(dc, at(15), at(6), at(17.2), at(23));
  const POINT flag[] = {{at(17), at(6)},  {at(20), at(9.5)}, {at(24), at(12)},
                        {at(23), at(18)}, {at(21), at(13)},  {at(17), at(11)}};
  Polygon(dc, flag, static_cast<int>(std::size(flag)));
  SelectObject(dc, old);
  DeleteObject(border);
  DeleteObject(tile);
  DeleteObject(ink);
  DeleteDC(dc);
  // GDI leaves alpha at 0: what was painted is opaque, the black corners outside the tile clear.
  auto* pixel = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < size * size; ++i) pixel[i] = pixel[i] == 0 ? 0 : (pixel[i] | 0xFF000000u);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

}  // namespace

HICON programIcon(int size) {
  static std::array<HICON, 3> icons{};
  const std::size_t slot = size <= 16 ? 0 : size <= 32 ? 1 : 2;
  if (!icons[slot]) icons[slot] = drawIcon(size <= 16 ? 16 : size <= 32 ? 32 : 48);
  return icons[slot];
}

}  // namespace kantelo::win32
