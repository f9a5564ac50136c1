#include "ui/escape_key.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QGuiApplication>
#if QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>)
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdlib>
#define KANTELO_ESCAPE_FROM_X11 1
#endif
#endif

namespace kantelo {

#ifdef _WIN32

bool escapeKeyDown() {
  return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

#elif defined(KANTELO_ESCAPE_FROM_X11)

namespace {

// Esc's X keycode in both the evdev and the older XFree86 keyboard maps.
constexpr unsigned kEscapeKeycode = 9;

struct XcbKeymapQuery {
  decltype(&xcb_query_keymap) request = nullptr;
  decltype(&xcb_query_keymap_reply) reply = nullptr;
};

// The xcb platform plugin has loaded libxcb already; borrowing its functions keeps the program
// free of a link to X11 for the other platforms.
const XcbKeymapQuery& xcbKeymapQuery() {
  static const XcbKeymapQuery query = [] {
    XcbKeymapQuery q;
    if (void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
      q.request = reinterpret_cast<decltype(q.request)>(dlsym(lib, "xcb_query_keymap"));
      q.reply = reinterpret_cast<decltype(q.reply)>(dlsym(lib, "xcb_query_keymap_reply"));
    }
    return q;
  }();
  return query;
}

}  // namespace

bool escapeKeyDown() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  const auto& xcb = xcbKeymapQuery();
  if (!x11 || !xcb.request || !xcb.reply) return false;
  xcb_connection_t* connection = x11->connection();
  xcb_query_keymap_reply_t* keymap = xcb.reply(connection, xcb.request(connection), nullptr);
  if (!keymap) return false;
  const bool down = keymap->keys[kEscapeKeycode / 8] & (1u << (kEscapeKeycode % 8));
  std::free(keymap);
  return down;
}

#else

bool escapeKeyDown() {
  return false;
}

#endif

}  // namespace kantelo
