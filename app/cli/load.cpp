// kantelo-cli load: the real load of a file into the in-process virtual APU (deterministic: APU time
// moves only with port traffic), or into the port library at a given path. Optionally runs the
// virtual APU on into the song and saves its state there as a snapshot file.
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/display_text.h"
#include "base/error.h"
#include "base/text_format.h"
#include "json_text.h"
#include "player/backends/board_costs.h"
#include "player/backends/real_time_apu.h"
#include "player/backends/virtual_apu_port.h"
#include "player/snapshot_file.h"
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

// runLoad picks one of three ports, wraps it in a CountingPort and lets a Loader do the load
// through it, with a HeadlessHost standing in for the window. Errors from the overwrite check, the
// load and the snapshot are gathered in one variable, where the first one stops the later steps
// and still lets the report be printed. The port calls, the APU cycles between two marks and the
// wall time are measured around the load. The snapshot needs an in-process APU, so the options
// keep it apart from a port library.
struct LoadOptions {
  std::string file;
  bool json = false;
  EchoClear echoClear = EchoClear::No;
  VolumeSliders volumes = kNoVolumeOverrides;
  std::string resumeSnapshot;
  std::string portLibrary;
  UploadMode upload = UploadMode::Boot;
  std::string board;  // empty: the port library's own setting, or the in-process port's fixed cycles
  bool verify = false;
};

// Ample for the stub to pass its port waits and return: it needs well under a hundred cycles.
constexpr std::uint64_t kResumeCycleLimit = emu::kSpc700ClockHz;

// Runs the virtual APU from the stub's last instruction, its RETI, to the song's first (the one the
// RETI returns to) and saves it there.
void resumeAndSave(emu::Apu& apu, std::uint16_t stubAddress, const std::string& path) {
  const std::uint16_t reti = static_cast<std::uint16_t>(stubAddress + kStubReti);
  bool retiReached = false;
  // The check that finds pc on the RETI only sets the flag and lets the run go on; the next check
  // ends it, when the RETI has been carried out and pc is in the song. Stopping at once would save
  // the state with the return still to come.
  const bool inSong = apu.runUntil(
      [&](const emu::Apu& a) {
        if (retiReached) return true;
        retiReached = a.regs().pc == reti;
        return false;
      },
      kResumeCycleLimit);
  // The run used up kResumeCycleLimit without getting past the RETI, so there is no song state to
  // save.
  if (!inSong) throw KanteloError(kErrLoad, "Error Loading SPC: the boot stub did not return into the song");
  player::saveSnapshot(apu, pathFromText(path));
}

// The load puts the tags into the host, indexed by the label's number, so this is called after
// LoadAPU.
std::string tagOf(const HeadlessHost& host, TagLabel label) {
  return host.tags[static_cast<std::size_t>(label)];
}

int runLoad(const LoadOptions& o) {
  MainState state;
  state.EchoClearMode = o.echoClear;
  state.uploadMode = o.upload;
  state.verifyUpload = o.verify;
  HeadlessHost host;
  // The command line's volumes take the place of the sliders the host would otherwise offer; they
  // have to be there before the load starts.
  std::copy(o.volumes.begin(), o.volumes.end(), host.sliders.begin());
  // Declared before the board APU and the loader, which are both given it, so it is destroyed
  // after them.
  SteadyClock clock;

  // The port: the in-process virtual APU (in real time when a board is given), or a library.
  std::unique_ptr<player::VirtualApuPort> virtualApu;
  std::unique_ptr<player::RealTimeApu> boardApu;
  std::unique_ptr<DynamicPortLibrary> library;
  // Each branch below puts its own reader here, so the mark callback need not know which port is
  // in use. The result is optional because a library may have no cycle count to tell.
  std::function<std::optional<std::uint64_t>()> cycles = [] { return std::nullopt; };
  const std::optional<player::BoardCosts> board =
      o.board.empty() ? std::nullopt : player::parseBoard(o.board);
  if (!o.portLibrary.empty()) {
    library = std::make_unique<DynamicPortLibrary>(o.portLibrary);
    // Only an option that was given touches the library's board setting. A text that parses to no
    // board is passed on as -1.0 with zero costs. If the library takes no setting, a message is
    // printed and the load goes on.
    if (!o.board.empty()) {
      try {
        library->bindAll();
      } catch (const KanteloError&) {
        // The load reports it.
      }
      if (!library->setBoard(board ? board->access : -1.0, board ? board->block16 : 0.0,
                             board ? board->wp0i : 0.0))
        std::cerr << "The port library has no board model; --board is left out\n";
    }
    cycles = [&] { return library->apuCycles(); };
  } else if (board) {
    boardApu = std::make_unique<player::RealTimeApu>(clock);
    boardApu->setBoard(board);
    cycles = [&] { return std::optional(boardApu->cycles()); };
  } else {
    // Also reached when --board was given but parsed to no board: the test above looks at the
    // parsed value, not at the text.
    virtualApu = std::make_unique<player::VirtualApuPort>();
    cycles = [&] { return std::optional(virtualApu->apu().cycles()); };
  }
  // The casts give the arms of the conditional one type, the common base. The loader must be given
  // this wrapper and not the port itself, or the call counts in the report would stay at zero.
  CountingPort port(library    ? static_cast<ApuPortLibrary&>(*library)
                    : boardApu ? static_cast<ApuPortLibrary&>(*boardApu)
                               : *virtualApu);

  std::optional<KanteloError> error;
  try {
    // Before the load: a snapshot over the song would replace it.
    if (!o.resumeSnapshot.empty()) player::refuseToOverwrite(o.file, o.resumeSnapshot);
  } catch (const KanteloError& e) {
    // Kept instead of thrown on, so that the report below, JSON included, is still made. The load
    // is then skipped and the song file stays as it was.
    error = e;
  }
  const std::optional<std::string> notice = shortFileNotice(o.file);
  // The host is passed twice because it fills two of the loader's roles.
  Loader loader(port, host, host, state, clock);
  // The APU's time from the load's reset to the stub's answer, where the port tells its cycles.
  std::optional<std::uint64_t> resetAt, stubReadyAt;
  // Every mark other than Reset counts as the stub's answer. A mark that comes again overwrites
  // the earlier time, so the last one counts.
  loader.onMark = [&](LoadMark mark) { (mark == LoadMark::Reset ? resetAt : stubReadyAt) = cycles(); };
  const auto started = std::chrono::steady_clock::now();
  if (!error) loader.LoadAPU(o.file);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const LoadOutcome& outcome = loader.outcome();
  // An earlier refusal to overwrite is kept; the outcome's error is taken only when there is none
  // yet.
  if (!error) error = outcome.error;
  // A negative address means there is no stub, and the cast would turn -1 into 65535. The JSON
  // below therefore tests outcome.stubAddress and not this value.
  const auto stubAddress = static_cast<std::uint16_t>(outcome.stubAddress);
  if (!error && !o.resumeSnapshot.empty()) {
    try {
      // Without a board APU this must be the virtual one: --port-library excludes
      // --resume-snapshot, so no library can be in use here.
      if (boardApu)
        boardApu->withApu([&](emu::Apu& apu) { resumeAndSave(apu, stubAddress, o.resumeSnapshot); });
      else
        resumeAndSave(virtualApu->apu(), stubAddress, o.resumeSnapshot);
    } catch (const KanteloError& e) {
      error = e;
    }
  }

  std::optional<std::uint64_t> apuCycles;
  // Both marks are needed; a load that stops before the stub answers has no figure. Reset at 1000
  // and an answer at 251000 give 250000 cycles.
  if (resetAt && stubReadyAt) apuCycles = *stubReadyAt - *resetAt;

  if (o.json) {
    // Plain nlohmann::json sorts its keys by name, so the order of the assignments below does not
    // show in the output.
    nlohmann::json j;
    j["ok"] = !error;
    j["error"] = error ? nlohmann::json{{"number", error->number()}} : nlohmann::json(nullptr);
    // Added to the error object itself, so that an escaped description has its flag beside it
    // there.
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
    j["stub_address"] = outcome.stubAddress >= 0 ? nlohmann::json(stubAddress) : nlohmann::json(nullptr);
    // The path is named only when the snapshot was really saved; after any error the key is null.
    if (!error && !o.resumeSnapshot.empty())
      putText(j, "snapshot", o.resumeSnapshot);
    else
      j["snapshot"] = nullptr;
    j["wall_seconds"] = wall;
    if (notice) putText(j, "notice", *notice);  // only when there is one
    std::cout << dumpJson(j, 2) << "\n";
  } else if (error) {
    // With --json the error is told in the object only, so this branch is for the text output.
    printError(o.file, *error);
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
  // The callbacks and the runner share this object, which the parser fills after addLoad has
  // returned.
  auto o = std::make_shared<LoadOptions>();
  auto* sub =
      app.add_subcommand("load", "Load an SPC file into the virtual APU (or a port library) and start it");
  sub->add_option("FILE", o->file, "The SPC file")->required();
  sub->add_flag("--json", o->json, "Print one JSON object");
  addEchoClearOption(*sub, o->echoClear);
  auto* upload =
      sub->add_option("--upload", o->upload,
                      "How the RAM goes: boot (the boot ROM's byte handshake, the default), fast "
                      "(a loader of ours, three bytes a handshake in checked blocks), or auto "
                      "(whichever a few timed port calls say is faster)")
          ->type_name("boot|fast|auto")
          ->transform(CLI::Validator(
              [](std::string& text) {
                // The transform replaces the word with the number of its enum value, as text,
                // which CLI11 can then convert to UploadMode. An empty result means the text is
                // accepted; any other result is the error message.
                static const std::pair<const char*, UploadMode> kModes[] = {
                    {"boot", UploadMode::Boot}, {"fast", UploadMode::Fast}, {"auto", UploadMode::Auto}};
                for (const auto& [name, mode] : kModes) {
                  if (text != name) continue;
                  text = std::to_string(static_cast<int>(mode));
                  return std::string();
                }
                return "\"" + text + "\" is not one of boot, fast, auto";
              },
              ""));
  // Sets Auto and not Fast, so the timed calls still decide. It excludes --upload because both
  // write the same field, and the later one would win unnoticed.
  sub->add_flag_callback(
         "--fast", [o] { o->upload = UploadMode::Auto; }, "The same as --upload auto: fast where it pays")
      ->excludes(upload);
  sub->add_option("--board", o->board,
                  "The board model: each port call costs a port board's time (parallel: 1.5 us an access, "
                  "72 us a Write16bytes, 4.5 us a WriteSPC700_WP0I; or microseconds A or A,B,W; off). Sets "
                  "the port library's, or runs the in-process virtual APU in real time")
      ->check([](const std::string& text) {
        // Parsed here only to test the text, and parsed again in runLoad. Returning the
        // exception's message makes a bad board a usage error, told before any port is opened.
        try {
          player::parseBoard(text);
          return std::string();
        } catch (const std::invalid_argument& e) {
          return std::string(e.what());
        }
      });
  sub->add_flag("--verify", o->verify,
                "Before the song starts, have the APU sum every page of its RAM and read back its DSP "
                "registers; what differs is sent again (about 0.9 s more)");
  addVolumesOption(*sub, o->volumes);
  auto* snapshot = sub->add_option("--resume-snapshot", o->resumeSnapshot,
                                   "Run on to the song's first instruction and save the APU state there");
  // A snapshot is taken from the APU object in this process; a library offers only its port calls,
  // so the two options exclude each other.
  sub->add_option("--port-library", o->portLibrary, "Bind this port library instead of the virtual APU")
      ->excludes(snapshot);
  return [o] { return runLoad(*o); };
}

}  // namespace kantelo::cli
