/*
 * Puts a caller's key filter in front of an edit control. filterPokeKeys() moves the filter to the
 * heap and passes it as the subclass data; pokeBoxProc then owns it, runs it on typed characters
 * and frees it with the box.
 */
#include "win32/poke_box.h"

#include <commctrl.h>

#include "win32/controls.h"

namespace kantelo::win32 {

namespace {

LRESULT CALLBACK pokeBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                             DWORD_PTR data) {
  auto* filter = reinterpret_cast<PokeKeyFilter*>(data);
  if (message == WM_GETDLGCODE && lParam) {
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
      return DefSubclassProc(box, message, wParam, lParam) | DLGC_WANTALLKEYS;
  }
  if (message == WM_CHAR) {
    // Only what types a character goes through the filter; editing keys and shortcuts arrive as
    // other control characters and pass.
    const int typed = static_cast<int>(wParam);
    constexpr int kEnter = 13;
    constexpr int kBackspace = 8;
    if (typed == kEnter || typed == kBackspace || (typed >= 32 && typed != 127)) {
      // The filter gets the text as it stands before this key changes it.
      const int passed = (*filter)(windowText(box), typed);
      if (passed == 0 || typed == kEnter) return 0;
      wParam = static_cast<WPARAM>(passed);
    }
  }
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message a window gets, so the filter is freed once, after the
    // procedure that uses it is detached.
    RemoveWindowSubclass(box, pokeBoxProc, id);
    delete filter;
  }
  return DefSubclassProc(box, message, wParam, lParam);
}

}  // namespace

void filterPokeKeys(HWND box, PokeKeyFilter filter) {
  SetWindowSubclass(box, pokeBoxProc, 0, reinterpret_cast<DWORD_PTR>(new PokeKeyFilter(std::move(filter))));
}

}  // namespace kantelo::win32
