// kantelo-cli load: the real load of a file into the in-process virtual APU (deterministic: APU time
// moves only with port traffic), or into the port library at a given path. Optionally runs the
// virtual APU on into the song and saves its state there as a snapshot file.
#include <array>
#include <chrono>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/display_text.h"
#include "base/error.h"
#include "base/text_format.h"
#include "json_text.h"
#include "player/snapshot_file.h"
#include "player/virtual_apu_port.h"
#include "player/whole_file.h"
#include "port/counting_port.h"
#include "port/dynamic_port_library.h"
#include "short_file.h"
#include "spc/boot_stub.h"
#include "subcommands.h"
#include "upload/headless_host.h"
#include "upload/load_apu.h"

namespace kantelo::cli {

namespace {

struct LoadOptions {
  std::string file;
  bool json = false;
  std::int32_t echoClear = kEchoClearNo;
  std::vector<int> volumes{-1, -1, -1, -1};
  std::string resumeSnapshot;
  std::string portLibrary;
  bool fast = false;
};

// Ample for the stub to pass its port waits and return: it needs well under a hundred cycles.
constexpr std::uint64_t kResumeCycleLimit = emu::kSpc700ClockHz;

// What the load's port traffic showed: where the stub was started and when it answered. The jump
// to the stub is the one place where a load writes port 3, port 2 and then 0 to port 1, in this
// order and with nothing between (the boot ROM's openings and kicks write ports 1, 2, 3).
struct TrafficWatch {
  std::optional<std::uint64_t> resetAt;    // APU cycles at the last ResetAPU
  std::optional<std::uint64_t> stubReady;  // APU cycles when port 0 first read kStubReady after the jump
  bool jumped = false;                     // the jump to the stub was written
  int jumpHigh = 0, jumpLow = 0;           // the jump's target, as written to ports 3 and 2
  int lastWrites[2] = {-1, -1};            // the ports of the last two calls, if they were writes

  void observe(const player::VirtualApuPort* apu, PortFn f, std::int32_t port, std::int32_t value) {
    const auto now = [&] { return apu ? std::optional(apu->apu().cycles()) : std::nullopt; };
    int written = -1;
    switch (f) {
      case PortFn::Reset:
        *this = {};
        resetAt = now();
        break;
      case PortFn::Write:
        written = port;
        if (!stubReady && port == 3) jumpHigh = value;
        if (!stubReady && port == 2) jumpLow = value;
        if (!stubReady && port == 1 && value == 0 && lastWrites[0] == 3 && lastWrites[1] == 2) jumped = true;
        break;
      case PortFn::Read:
        if (jumped && !stubReady && port == 0 && value == kStubReady) stubReady = now().value_or(0);
        break;
      default:
        break;
    }
    lastWrites[0] = lastWrites[1];
    lastWrites[1] = written;
  }
  std::uint16_t stubAddress() const { return static_cast<std::uint16_t>(jumpHigh << 8 | jumpLow); }
};

// Runs the virtual APU from the stub's last instruction, its RETI, to the song's first (the one the
// RETI returns to) and saves it there.
void resumeAndSave(emu::Apu& apu, std::uint16_t stubAddress, const std::string& path) {
  const std::uint16_t reti = static_cast<std::uint16_t>(stubAddress + kStubReti);
  bool retiReached = false;
  const bool inSong = apu.runUntil(
      [&](const emu::Apu& a) {
        if (retiReached) return true;
        retiReached = a.regs().pc == reti;
        return false;
      },
      kResumeCycleLimit);
  if (!inSong) throw KanteloError(kErrLoad, "Error Loading SPC: the boot stub did not return into the song");
  player::saveSnapshot(apu, pathFromText(path));
}

std::string tagOf(const HeadlessHost& host, TagLabel label) {
  const std::string& caption = host.captions[static_cast<std::size_t>(label)];
  // The labels hold two spaces, the tag, two spaces; "Game:" means no file was read.
  if (caption.size() < 4 || caption.rfind("  ", 0) != 0) return "";
  return caption.substr(2, caption.size() - 4);
}

int runLoad(const LoadOptions& o) {
  MainState state;
  state.EchoClearMode = o.echoClear;
  state.fastUpload = o.fast;
  HeadlessHost host;
  std::copy(o.volumes.begin(), o.volumes.end(), host.sliders.begin());
  SteadyClock clock;

  std::unique_ptr<player::VirtualApuPort> virtualApu;
  std::unique_ptr<DynamicPortLibrary> library;
  if (o.portLibrary.empty())
    virtualApu = std::make_unique<player::VirtualApuPort>();
  else
    library = std::make_unique<DynamicPortLibrary>(o.portLibrary);
  CountingPort port(virtualApu ? static_cast<ApuPortLibrary&>(*virtualApu) : *library);
  TrafficWatch watch;
  port.onCall = [&](PortFn f, std::int32_t p, std::int32_t v) { watch.observe(virtualApu.get(), f, p, v); };

  std::optional<KanteloError> error;
  try {
    // Before the load: a snapshot over the song would replace it.
    if (!o.resumeSnapshot.empty()) player::refuseToOverwrite(o.file, o.resumeSnapshot);
  } catch (const KanteloError& e) {
    error = e;
  }
  const std::optional<std::string> notice = shortFileNotice(o.file);
  Loader loader(port, host, host, state, clock);
  const auto started = std::chrono::steady_clock::now();
  if (!error) loader.LoadAPU(o.file);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (!error) error = host.loadFailure();
  if (!error && !o.resumeSnapshot.empty()) {
    try {
      resumeAndSave(virtualApu->apu(), watch.stubAddress(), o.resumeSnapshot);
    } catch (const KanteloError& e) {
      error = e;
    }
  }

  std::optional<std::uint64_t> apuCycles;
  if (watch.resetAt && watch.stubReady) apuCycles = *watch.stubReady - *watch.resetAt;

  if (o.json) {
    nlohmann::json j;
    j["ok"] = !error;
    j["error"] = error ? nlohmann::json{{"number", error->number()}} : nlohmann::json(nullptr);
    if (error) putText(j["error"], "description", error->description());
    putText(j, "file", o.file);
    j["tags"] = nlohmann::json::object();
    putText(j["tags"], "song", tagOf(host, TagLabel::Song));
    putText(j["tags"], "game", tagOf(host, TagLabel::Game));
    putText(j["tags"], "artist", tagOf(host, TagLabel::Artist));
    j["time_text"] = host.statusText.empty() ? nlohmann::json(nullptr) : nlohmann::json(host.statusText);
    nlohmann::json calls = nlohmann::json::object();
    for (std::size_t f = 0; f < kPortFnCount; ++f)
      calls[std::string(kPortFnNames[f])] = port.count(static_cast<PortFn>(f));
    j["port_calls"] = calls;
    j["port_calls_total"] = port.total();
    j["apu_cycles"] = apuCycles ? nlohmann::json(*apuCycles) : nlohmann::json(nullptr);
    j["stub_address"] = watch.stubReady ? nlohmann::json(watch.stubAddress()) : nlohmann::json(nullptr);
    if (!error && !o.resumeSnapshot.empty())
      putText(j, "snapshot", o.resumeSnapshot);
    else
      j["snapshot"] = nullptr;
    j["wall_seconds"] = wall;
    if (notice) putText(j, "notice", *notice);  // only when there is one
    std::cout << dumpJson(j, 2) << "\n";
  } else if (error) {
    std::cerr << error->number() << " - " << terminalText(error->description()) << "\n";
  } else {
    std::cout << "Loaded " << terminalText(o.file) << "\n"
              << "  Song:   " << terminalText(tagOf(host, TagLabel::Song)) << "\n"
              << "  Game:   " << terminalText(tagOf(host, TagLabel::Game)) << "\n"
              << "  Artist: " << terminalText(tagOf(host, TagLabel::Artist)) << "\n"
              << "  " << host.statusText << "\n"
              << "  Port calls: " << port.total() << " (";
    for (std::size_t f = 0; f < kPortFnCount; ++f)
      std::cout << (f ? ", " : "") << kPortFnNames[f] << " " << port.count(static_cast<PortFn>(f));
    std::cout << ")\n";
    if (apuCycles) std::cout << "  APU cycles from reset to the stub's $53: " << *apuCycles << "\n";
    if (!o.resumeSnapshot.empty())
      std::cout << "  Snapshot at the song's first instruction: " << terminalText(o.resumeSnapshot) << "\n";
    std::cout << "  Wall time: " << wall << " s\n";
  }
  if (notice) std::cerr << terminalText(*notice) << "\n";
  return error ? 1 : 0;
}

}  // namespace

Runner addLoad(CLI::App& app) {
  auto o = std::make_shared<LoadOptions>();
  auto* sub =
      app.add_subcommand("load", "Load an SPC file into the virtual APU (or a port library) and start it");
  sub->add_option("FILE", o->file, "The SPC file")->required();
  sub->add_flag("--json", o->json, "Print one JSON object");
  addEchoClearOption(*sub, o->echoClear);
  sub->add_flag(
      "--fast", o->fast,
      "Send the RAM through a loader of ours, three bytes a handshake in checked blocks, instead of "
      "the boot ROM's byte handshake");
  sub->add_option("--volumes", o->volumes, "Volume overrides L,R,EL,ER (-1 = as the file has it)")
      ->delimiter(',')
      ->expected(4)
      ->check(CLI::Range(-1, 255));
  auto* snapshot = sub->add_option("--resume-snapshot", o->resumeSnapshot,
                                   "Run on to the song's first instruction and save the APU state there");
  sub->add_option("--port-library", o->portLibrary, "Bind this port library instead of the virtual APU")
      ->excludes(snapshot);
  return [o] { return runLoad(*o); };
}

}  // namespace kantelo::cli
