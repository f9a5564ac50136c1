#pragma once
// Whether Esc is held down right now, asked of the display server without processing any event,
// so a busy wait can offer a way out: the keyboard state on Windows, the X server's key map on
// X11. False where the display cannot tell (offscreen, Wayland without X).

namespace kantelo {

bool escapeKeyDown();

}  // namespace kantelo
