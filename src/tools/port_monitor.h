#pragma once
// The port panel: the monitor shows what the APU put on its four output ports, and the poke boxes
// write a typed byte to an input port when Enter is pressed.

#include <cstdint>
#include <functional>
#include <string>

#include "port/port_library.h"

namespace kantelo {

// One monitor tick: reads ports 0-3 in order, hands each value to show(port, hex text) right
// after its read, then counts the four bytes into transferCounter.
void monitorStep(ApuPortLibrary& port, std::int32_t& transferCounter,
                 const std::function<void(int port, const std::string& text)>& show);

// The key filter of poke box `index` for the typed character code k, given the box's text before
// the key. Enter (13) writes the text's hexadecimal value to port `index` when it is one, and
// passes on; "a"-"f" become "A"-"F"; hex digits and backspace pass; anything else is swallowed.
// Returns the code the box should see, 0 for none.
int pokeKeyFilter(ApuPortLibrary& port, int index, const std::string& text, int k);

}  // namespace kantelo
