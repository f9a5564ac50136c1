#pragma once
// Whether Esc is held down right now, asked of the display server without processing any event,
// so a busy wait can offer a way out. False where the display cannot tell (no X11 display).

namespace kantelo {

bool escapeKeyDown();

}  // namespace kantelo
