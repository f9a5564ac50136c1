// kantelo-cli list: the songs of a folder, an archive or one SPC file, with their tags and lengths.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "base/display_text.h"
#include "base/text_format.h"
#include "json_text.h"
#include "player/archive.h"
#include "player/playlist.h"
#include "subcommands.h"
#include "terminal.h"

namespace kantelo::cli {

namespace {

// A path is opened as a playlist, and each entry is written either as a JSON object or as a line
// of text. The tags and lengths come from the playlist entries, so no song is run here. Outside
// text goes through putText for JSON and terminalText for the terminal. What could not be read is
// told on stderr in both modes.
double milliRounded(double seconds) {
  return std::round(seconds * 1000.0) / 1000.0;
}

nlohmann::ordered_json entryJson(std::size_t i, const player::PlaylistEntry& e) {
  nlohmann::ordered_json j;
  // Counted from 1, as in the text output: the first element of "songs" has index 1.
  j["index"] = i + 1;
  putText(j, "name", e.name);
  // Track 0 stands for no track number and becomes null.
  j["track"] = e.track ? nlohmann::ordered_json(e.track) : nullptr;
  putText(j, "song", e.song);
  putText(j, "game", e.game);
  putText(j, "artist", e.artist);
  j["length_seconds"] =
      e.length.known() ? nlohmann::ordered_json(milliRounded(e.length.lengthSeconds)) : nullptr;
  j["fade_seconds"] = milliRounded(e.length.fadeSeconds);
  j["length_source"] = lengthSourceName(e.length.lengthSource);
  j["fade_source"] = lengthSourceName(e.length.fadeSource);
  return j;
}

void printEntry(std::size_t i, const player::PlaylistEntry& e) {
  // The cast gives the argument the type %lu expects on every platform, as std::size_t differs in
  // width.
  std::printf("%3lu. ", static_cast<unsigned long>(i + 1));
  // The five blanks are as wide as "[07] ", so titles line up with and without a track number, up
  // to track 99.
  if (e.track)
    std::printf("[%02d] ", e.track);
  else
    std::printf("     ");
  std::printf("%s", terminalText(e.song.empty() ? e.name : e.song).c_str());
  if (!e.game.empty()) std::printf(" - %s", terminalText(e.game).c_str());
  if (!e.artist.empty()) std::printf(" (%s)", terminalText(e.artist).c_str());
  std::printf("  ");
  if (e.length.known()) {
    printTime(stdout, e.length.lengthSeconds);
    std::printf(" + ");
    printTime(stdout, e.length.fadeSeconds);
    std::printf(" fade");
  } else {
    std::printf("no length");
  }
  // The name is added only when a song title stood in its place at the front; otherwise it would
  // be printed twice.
  if (!e.song.empty()) std::printf("  %s", terminalText(e.name).c_str());
  std::printf("\n");
}

}  // namespace

Runner addList(CLI::App& app) {
  struct Args {
    std::string path;
    bool json = false;
  };
  // The parser fills this after addList has returned; the runner's copy of the pointer keeps it
  // alive.
  auto args = std::make_shared<Args>();
  // The help names archives only where the build reads them.
  const bool archives = player::archivesSupported();
  CLI::App* sub = app.add_subcommand(
      "list", archives ? "List the songs of a folder, an archive (.rsn, .rar, .zip, .7z, tar) or an SPC file"
                       : "List the songs of a folder or an SPC file (this build reads no archives)");
  sub->add_option("PATH", args->path, archives ? "Folder, archive or SPC file" : "Folder or SPC file")
      ->required();
  sub->add_flag("--json", args->json, "Print one JSON object");
  return [args] {
    const player::Playlist list = player::Playlist::open(pathFromText(args->path));
    if (args->json) {
      nlohmann::ordered_json j;
      putText(j, "path", args->path);
      j["songs"] = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < list.size(); ++i) j["songs"].push_back(entryJson(i, list[i]));
      j["problems"] = nlohmann::ordered_json::array();
      for (const auto& p : list.problems()) {
        nlohmann::ordered_json problem;
        putText(problem, "name", p.name);
        putText(problem, "message", p.message);
        j["problems"].push_back(problem);
      }
      std::cout << dumpJson(j) << "\n";
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) printEntry(i, list[i]);
      // The entries go through stdio and the problems through std::cerr. Flushing here puts the
      // whole list before them when both reach the same place.
      std::fflush(stdout);
    }
    for (const auto& p : list.problems())
      std::cerr << terminalText(p.name) << ": " << terminalText(p.message) << "\n";
    // Problems alone leave the exit code at 0 as long as one song was listed.
    return list.empty() ? 1 : 0;
  };
}

}  // namespace kantelo::cli
