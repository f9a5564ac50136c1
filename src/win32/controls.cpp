/*
 * Wraps the Win32 calls that the program's windows are built on: text conversion, tooltips, the
 * top-level window, fonts by dpi, message handling and a drawn icon. Text is UTF-8 towards the
 * program and UTF-16 towards Windows. A TopLevelWindow is created first, then layOut makes its
 * controls and fitFont shrinks the fonts of chosen ones; a change of dpi repeats the last two
 * steps at the new scale. The dialog fonts and icons are cached for the whole program, while
 * fitted fonts belong to their window. Both message loops pass what they take to dispatch.
 */
#include "win32/controls.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "win32/control_factory.h"

namespace kantelo::win32 {

// Converts in two calls, the first for the length and the second for the text. The length is
// passed explicitly, so the view needs no terminator and none is counted in the result.
std::wstring widen(std::string_view utf8) {
  // MultiByteToWideChar fails on a length of 0, so empty text returns before it.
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

// The buffer has one place more than the reported length for the terminator, and is then cut to
// what was really copied, as the reported length can be larger than the text.
std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int n = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return narrow(text);
}

void setWindowText(HWND window, std::string_view utf8) {
  SetWindowTextW(window, widen(utf8).c_str());
}

// A linear search in which the first control added under a name wins; an unknown name gives null,
// which placeControls relies on to skip a row.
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

namespace {

// The one tool of a window's tips that follows a dragged thumb; the others are controls.
constexpr UINT_PTR kReadout = 1;

// Windows knows a tool by its hwnd and uId together, so each call for the same window describes
// the same readout. TTF_TRACK leaves showing and moving it to messages instead of the mouse's
// hovering, and TTF_ABSOLUTE puts it exactly where it is told.
TTTOOLINFOW readoutTool(HWND window, const std::wstring& text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window;
  tool.uId = kReadout;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  return tool;
}

}  // namespace

ToolTips::ToolTips(HWND window)
    : window_(window),
      tips_(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                            GetModuleHandleW(nullptr), nullptr)) {
  // Setting a maximum width also lets a tip break into several lines.
  SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 400);
  TTTOOLINFOW readout = readoutTool(window_, L"");
  SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&readout));
}

// Registers the control on its first text and only replaces the text afterwards; tipped_ remembers
// which were registered, so no tool is added twice.
void ToolTips::set(HWND control, const std::string& text) {
  const std::wstring wide = widen(text);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(wide.c_str());
  if (std::find(tipped_.begin(), tipped_.end(), control) == tipped_.end()) {
    tipped_.push_back(control);
    // uId is a window handle here, and the tooltip subclasses that control to see its mouse
    // messages itself, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // While a thumb is dragged, a new text for its control also goes to the readout, which keeps it
  // in step with the value.
  if (control == dragged_) showReadout(wide);
}

// Only the first SB_THUMBTRACK of a drag opens the readout, as dragged_ equals the control from
// then on; later updates come through set. SB_ENDSCROLL closes it. Trackbars send the same code
// values as scroll bars, so both kinds work here.
void ToolTips::scrolled(HWND control, WORD code) {
  if (code == SB_THUMBTRACK && control != dragged_) {
    dragged_ = control;
    showReadout(widen(text(control)));
  } else if (code == SB_ENDSCROLL && dragged_) {
    dragged_ = nullptr;
    TTTOOLINFOW tool = readoutTool(window_, L"");
    SendMessageW(tips_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  }
}

void ToolTips::showReadout(const std::wstring& text) {
  TTTOOLINFOW tool = readoutTool(window_, text);
  SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  // Below and to the right of the pointer, which holds the thumb, so the thumb stays in sight.
  POINT at{};
  GetCursorPos(&at);
  const int offset = scaled(16, windowDpi(window_));
  // Text and position go in before the activation, so the tip appears complete and in place. The
  // position is in screen coordinates, as GetCursorPos gives them.
  SendMessageW(tips_, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x + offset, at.y + offset));
  SendMessageW(tips_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

std::string ToolTips::text(HWND control) const {
  // The buffer starts as zeros and is cut at its first null, so a control without a tip yields an
  // empty text.
  std::wstring text(1024, L'\0');
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(tips_, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
  text.resize(wcslen(text.c_str()));
  return narrow(text);
}

TopLevelWindow::~TopLevelWindow() {
  if (IsWindow(window_)) {
    // Destroying the window still sends it messages. With the pointer cleared, windowProc hands
    // them to DefWindowProcW and not to an object that is being destroyed.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  // After the window, as its controls were drawing with these fonts.
  for (HFONT f : fonts_) DeleteObject(f);
}

// Width and height are those of the client area, before scaling; outerSize adds the caption and
// borders.
void TopLevelWindow::create(const wchar_t* className, std::string_view title, int width, int height) {
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Once, before the first window: the common controls any of the windows is built of.
  static const bool common = [] {
    INITCOMMONCONTROLSEX init{
        sizeof(init), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    return InitCommonControlsEx(&init) != FALSE;
  }();
  (void)common;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The class is registered only when the lookup fails, so several windows can share one class
  // name.
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), className, &wc)) {
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A class background given as a system colour is its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = programIcon(32);
    wc.hIconSm = programIcon(16);
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
  }
  // Made at the screen's dpi, as its monitor is known only once it is there.
  dpi_ = screenDpi();
  SIZE outer = outerSize(kStyle, 0, scaled(width, dpi_), scaled(height, dpi_));
  // The returned handle isn't needed: passing this lets windowProc store it in window_ during
  // WM_NCCREATE, before CreateWindowExW returns.
  CreateWindowExW(0, className, widen(title).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx,
                  outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  // If the window came up on a monitor with another dpi, it is resized before layOut makes
  // controls, which then use the right dpi_.
  if (window_ && windowDpi(window_) != dpi_) {
    dpi_ = windowDpi(window_);
    outer = outerSize(kStyle, 0, scaled(width, dpi_), scaled(height, dpi_));
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Can be called for several sets of rows, but changeDpi looks all of them up in the controls of
// the latest call, so the calls have to share one NamedControls. It is held by address and must
// stay alive as long as the window gets messages.
void TopLevelWindow::layOut(std::span<const LayoutRow> rows, NamedControls& controls, SliderMinimum sliders) {
  rows_.push_back(rows);
  controls_ = &controls;
  buildControls(window_, rows, controls, sliders, dpi_);
}

void TopLevelWindow::changeDpi(int dpi, const RECT& suggested) {
  const int oldDpi = dpi_;
  // Set before the window is resized, as the resize sends messages at once and fit reads dpi_ too.
  dpi_ = dpi;
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  if (controls_)
    for (const auto rows : rows_) placeControls(window_, rows, *controls_, dpi);
  // Has to follow placeControls, which gives every control the plain dialog font and so undoes the
  // earlier fitting.
  for (const auto& [control, texts] : fitted_) fit(control, texts);
  dpiChanged(oldDpi);
  InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK TopLevelWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TopLevelWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, and after the
  // destructor has cleared it; those get the default handling.
  auto* self = reinterpret_cast<TopLevelWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && message == WM_DPICHANGED) {
    self->changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    return 0;
  }
  return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// Serves as the answer to a WM_CTLCOLOR message: the colours are set in the control's DC and the
// brush paints its background. The brush belongs to the system and must not be deleted.
LRESULT TopLevelWindow::faceColours(WPARAM dc, COLORREF text) {
  SetBkColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_BTNFACE));
  SetTextColor(reinterpret_cast<HDC>(dc), text);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TopLevelWindow::fitFont(HWND control, const std::vector<std::string>& texts) {
  // Remembered so that changeDpi can fit the control again.
  fitted_.emplace_back(control, texts);
  fit(control, texts);
}

void TopLevelWindow::fit(HWND control, const std::vector<std::string>& texts) {
  RECT client{};
  GetClientRect(control, &client);
  // A client rectangle starts at 0, so right is the width.
  int room = client.right;
  wchar_t kind[16] = {};
  GetClassNameW(control, kind, 16);
  if (lstrcmpiW(kind, L"Edit") == 0) {
    const auto margins = static_cast<DWORD>(SendMessageW(control, EM_GETMARGINS, 0, 0));
    // An edit box draws its text between its margins, the left one in the low word and the right
    // one in the high word.
    room -= LOWORD(margins) + HIWORD(margins) + 1;
  }
  std::vector<std::wstring> wide;
  for (const std::string& t : texts) wide.push_back(widen(t));
  // Null leaves the control with the font it has, as when the texts already fit. A new font is
  // kept in fonts_ until the window object goes.
  if (HFONT fitted = fittedFont(control, dialogFont(dpi_), wide, room)) {
    fonts_.push_back(fitted);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fitted), FALSE);
  }
}

int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int windowDpi(HWND window) {
  // Looked up, not linked: older Windows has no GetDpiForWindow.
  using GetDpiForWindow = UINT(WINAPI*)(HWND);
  static const auto getDpi = reinterpret_cast<GetDpiForWindow>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = getDpi && window ? getDpi(window) : 0;
  // A null window, a Windows without the function and a handle the function rejects all end at the
  // screen's dpi.
  return dpi > 0 ? static_cast<int>(dpi) : screenDpi();
}

// Makes one font for each dpi asked for and hands out the same handle afterwards. The map owns the
// fonts, so a caller must not delete them; 0 or less means the screen's dpi.
HFONT dialogFont(int dpi) {
  // The desktop gives its font at the screen's dpi.
  static const int system = screenDpi();
  static const LOGFONTW look = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
      return metrics.lfMessageFont;
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
    return stock;
  }();
  static std::map<int, HFONT> fonts;
  if (dpi <= 0) dpi = system;
  HFONT& font = fonts[dpi];
  if (!font) {
    LOGFONTW at = look;
    // The sign is kept, as a negative height means character height: -12 at 96 dpi becomes -18 at
    // 144.
    at.lfHeight = MulDiv(look.lfHeight, dpi, system);
    font = CreateFontIndirectW(&at);
  }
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
  // The font has to leave the DC here, since fittedFont deletes it before trying the next size.
  SelectObject(dc, old);
  return w;
}

}  // namespace

// Shrinks the font by half points until the widest text fits in room, or until it is down to 5
// points, when the text may still be too wide. Returns null if the given font needs no change;
// otherwise the caller owns the new font.
HFONT fittedFont(HWND control, HFONT font, const std::vector<std::wstring>& texts, int room) {
  LOGFONTW look{};
  if (!GetObjectW(font, sizeof(look), &look)) return nullptr;
  HDC dc = GetDC(control);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  HFONT fitted = nullptr;
  // Height in pixels to points: 12 pixels at 96 dpi are 9 points.
  double points = std::abs(look.lfHeight) * 72.0 / dpi;
  while (widest(dc, fitted ? fitted : font, texts) > room && points > 5.0) {
    points -= 0.5;
    // Rounding can give two steps the same height: 8.5 and 8 points are both 11 pixels at 96 dpi.
    // The loop then just goes on to the next step.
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
  // A control that was never given a font answers WM_GETFONT with null.
  const HGDIOBJ old = SelectObject(dc, font ? font : dialogFont());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size;
}

HWND createControl(HWND parent, const wchar_t* className, std::string_view text, DWORD style, RECT place,
                   int id, DWORD exStyle) {
  // place holds the width and height in right and bottom. For a child window the menu parameter
  // carries the control's id.
  HWND control =
      CreateWindowExW(exStyle, className, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
                      place.top, place.right, place.bottom, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont(windowDpi(parent))), FALSE);
  return control;
}

SIZE outerSize(DWORD style, DWORD exStyle, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  // The adjusted left and top are negative or 0, so the differences give the whole outer size.
  return {r.right - r.left, r.bottom - r.top};
}

namespace {

// Esc typed in an edit box. A multi-line edit under the dialog manager answers it by closing its
// window, which would end the program from the script box.
bool escapeInEditBox(const MSG& message) {
  // The WM_CHAR of Esc is caught as well, but dispatch sends the command only for the key press,
  // so one Esc cancels once.
  if ((message.message != WM_KEYDOWN && message.message != WM_CHAR) || message.wParam != VK_ESCAPE)
    return false;
  // A longer class name is cut to seven characters, which can't equal the four of Edit.
  wchar_t name[8] = {};
  return GetClassNameW(message.hwnd, name, 8) && lstrcmpiW(name, L"Edit") == 0;
}

}  // namespace

void dispatch(MSG& message) {
  // A message posted to the thread has no window; it skips the dialog handling and goes straight
  // to DispatchMessageW.
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && escapeInEditBox(message)) {
    // What the dialog manager makes of Esc in any other control: the window's cancel command.
    // A script wait sees the key itself, as it polls the keyboard.
    if (message.message == WM_KEYDOWN) SendMessageW(root, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  // IsDialogMessageW moves the focus for Tab and the arrow keys. When it returns true it has
  // already processed the message, so dispatching it again would deliver it twice.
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
      // PeekMessageW has taken WM_QUIT off the queue. Posting it again lets the outer message loop
      // see it and end with the same exit code.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    dispatch(message);
  }
}

int runMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
  // The exit code given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

namespace {

// The icon drawn at 32 x 32 units: a grey tile with an eighth note in purple.
HICON drawIcon(int size) {
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = size;
  // A negative height makes the rows run from the top down.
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
  // Scales from the 32-unit grid: 1.5 units are 1 pixel at size 16 and 2 at size 48.
  const auto at = [size](double units) { return static_cast<int>(std::lround(units * size / 32.0)); };
  RECT all{0, 0, size, size};
  // Black is what the alpha pass below takes for transparent, so no part of the drawing may use
  // pure black.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HPEN border = CreatePen(PS_SOLID, std::max(1, at(1.5)), RGB(0x55, 0x55, 0x66));
  HBRUSH tile = CreateSolidBrush(RGB(0xC8, 0xC8, 0xD0));
  SelectObject(dc, border);
  SelectObject(dc, tile);
  RoundRect(dc, at(1.5), at(1.5), at(30.5), at(30.5), at(10), at(10));
  HBRUSH ink = CreateSolidBrush(RGB(0x4B, 0x2E, 0x83));
  // Without a pen the note's shapes get no outline and are only filled.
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
  // The border's 0x00555566 becomes 0xFF555566, while an untouched 0 stays 0.
  for (int i = 0; i < size * size; ++i) pixel[i] = pixel[i] == 0 ? 0 : (pixel[i] | 0xFF000000u);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they can go while the icon lives on.
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

}  // namespace

// Rounds the size up to 16, 32 or 48, with 48 for anything larger, and draws each on first use: 20
// gives the 32-pixel icon. The handles are shared by all callers, so none may destroy one.
HICON programIcon(int size) {
  static std::array<HICON, 3> icons{};
  const std::size_t slot = size <= 16 ? 0 : size <= 32 ? 1 : 2;
  if (!icons[slot]) icons[slot] = drawIcon(size <= 16 ? 16 : size <= 32 ? 32 : 48);
  return icons[slot];
}

}  // namespace kantelo::win32
