#include "upload/game_handoff.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "driver/driver_games.h"
#include "port/ipl_protocol.h"
#include "port/ipl_transfer.h"

namespace kantelo {

namespace {

struct IplCommand {
  std::string_view game;                                      // its game tag
  std::vector<std::pair<std::int32_t, std::int32_t>> writes;  // (port, value), in order
};

// The commands that make each game's own sound driver jump back into the boot ROM.
const std::array<IplCommand, 3>& iplCommands() {
  static const std::array<IplCommand, 3> table = {{
      {"Bahamut Lagoon", {{0, 0xCC}}},
      {"Seiken Densetsu 3", {{0, 0xCC}}},
      {"Chrono Trigger", {{0, 0xFF}, {1, 0xF0}}},
  }};
  return table;
}

// Long enough for the song to start before the driver is probed.
constexpr double kDriverStartSeconds = 0.25;

}  // namespace

std::string gameIPLsequence(ApuPortLibrary& port, MainState& state, Clock& clock) {
  // Whatever follows, the driver that may have run is gone: it answers and jumps into the boot ROM,
  // or the load resets the APU under it.
  const std::string game = std::exchange(state.runningGame, std::string());
  const auto& table = iplCommands();
  auto row = std::find_if(table.begin(), table.end(), [&](const IplCommand& c) { return c.game == game; });
  if (row == table.end()) return {};
  port.bindAll();
  for (auto [p, value] : row->writes) port.WriteSPC700(p, value);
  try {
    awaitPort(port, clock, 0, ipl::kReadyPort0, "the running sound driver of " + game);
  } catch (const KanteloError& e) {
    // No answer within the bound; a port library's own failure still ends the load.
    if (e.number() != kErrLoad) throw;
    return "The running sound driver of " + game + " did not answer its hand-over within " +
           singleText(static_cast<float>(kLoadWaitSeconds)) + " s; the APU was reset instead.";
  }
  return {};
}

void hackgame(LoadView& view, DriverHandover& driver, const MainState& state, Clock& clock) {
  if (runsTheDriver(view.gameTag())) {
    const double start = clock.now();
    while (clock.now() - start <= kDriverStartSeconds) {
    }
    driver.checkStateType();
    driver.setDriverPanelVisible(true);
  } else {
    driver.setDriverPanelVisible(false);
  }
  for (std::size_t i = 0; i < state.SavedPorts.size(); ++i)
    view.setPokeText(static_cast<int>(i), hexText(state.SavedPorts[i]));
}

}  // namespace kantelo
