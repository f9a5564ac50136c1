#pragma once
// The game-specific steps around every upload, keyed on the song's game tag.

#include "base/clock.h"
#include "port/port_library.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"

namespace kantelo {

// Before a load: when state.runningGame names one of the three games whose running driver can be
// sent back to the boot ROM, sends that game's command and waits (bounded in wall time) until port 0
// reads $AA. Any other game, and none (no load succeeded since the APU was last reset), touches
// no port. Clears state.runningGame either way. A driver that does not answer stops nothing: the
// load resets the APU next in any case. Returns what happened for the status text then, else "".
std::string gameIPLsequence(ApuPortLibrary& port, MainState& state, Clock& clock);

// After the song has started: for the two driver games, lets the song run for 0.25 s, runs the
// driver channel's polarity probe and shows the driver panel; hides the panel for every other
// game. Then shows the snapshot's port bytes in the poke boxes.
void hackgame(LoadView& view, DriverHandover& driver, const MainState& state, Clock& clock);

}  // namespace kantelo
