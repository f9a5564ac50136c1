#pragma once
// A poke box: an edit control whose typed characters go through a key filter first. The filter
// gets the box's text and the character code and returns the code the box should see (0 swallows
// the key). Keys that type no character (arrows, Delete, Home, Ctrl+A and the other shortcuts)
// pass unfiltered; Enter reaches the box past the dialog manager and goes no further.

#include <windows.h>

#include <functional>
#include <string>

namespace kantelo::win32 {

using PokeKeyFilter = std::function<int(const std::string& text, int code)>;

// The box keeps the filter until it is destroyed.
void filterPokeKeys(HWND box, PokeKeyFilter filter);

}  // namespace kantelo::win32
