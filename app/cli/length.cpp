// kantelo-cli length: each song's loop (intro and loop length) or end, found by running it on the
// virtual APU, beside what its tags say.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "base/error.h"
#include "player/playlist.h"
#include "player/song_loop.h"
#include "subcommands.h"

namespace kantelo::cli {

namespace {

// Each song of a playlist is run through findSongLength, and the loop or end found is held against
// its tags with compareWithTags. As text, each result is printed as soon as its song is finished;
// as JSON, the results are gathered and printed as one object at the end. A KanteloError from one
// song is reported and counted, and the next song follows. Times for the JSON are rounded to
// milliseconds on the way.
double milliRounded(double seconds) {
  return std::round(seconds * 1000.0) / 1000.0;
}

// Returns JSON rather than a double so that it can stand opposite nullptr in the conditionals of
// detectedJson.
nlohmann::ordered_json seconds(double value) {
  return milliRounded(value);
}

nlohmann::ordered_json detectedJson(const player::DetectedLength& d) {
  using player::LengthKind;
  nlohmann::ordered_json j;
  j["kind"] = player::lengthKindName(d.kind);
  j["intro_seconds"] = d.kind == LengthKind::Loop ? seconds(d.introSeconds) : nullptr;
  j["loop_seconds"] = d.kind == LengthKind::Loop ? seconds(d.loopSeconds) : nullptr;
  j["end_seconds"] = d.kind == LengthKind::End ? seconds(d.endSeconds) : nullptr;
  // The two exact values depend on whether a period was found, not on the kind, and exactFrom is
  // read only when there is one.
  j["exact_period_seconds"] = d.exactPeriodSeconds ? seconds(*d.exactPeriodSeconds) : nullptr;
  j["exact_from_seconds"] = d.exactPeriodSeconds ? seconds(d.exactFrom) : nullptr;
  j["method"] = d.method;
  j["events_per_loop"] = d.kind == LengthKind::Loop ? nlohmann::ordered_json(d.eventsPerLoop) : nullptr;
  // A fraction, not a percentage: 0.98765 is written as 0.988, while the text output shows it as
  // 99%. The text takes its milliseconds from kFewMs; the key's name is fixed.
  j["within_3ms"] =
      d.kind == LengthKind::Loop ? nlohmann::ordered_json(std::round(d.withinFewMs * 1000) / 1000) : nullptr;
  j["searched_seconds"] = seconds(d.searchedSeconds);
  return j;
}

// The line is put together from several printf calls and ends with the CPU time, so nothing else
// may write to stdout in between.
void printDetected(const player::PlaylistEntry& e, const player::DetectedLength& d,
                   player::TagAgreement agrees, double cpu) {
  using player::LengthKind;
  std::printf("%s: ", e.name.c_str());
  switch (d.kind) {
    case LengthKind::Loop:
      std::printf("intro %.3f s, loop %.3f s (%s, %d events a loop, %.0f%% within %.0f ms)", d.introSeconds,
                  d.loopSeconds, std::string(d.method).c_str(), d.eventsPerLoop, d.withinFewMs * 100,
                  player::kFewMs);
      if (d.exactPeriodSeconds)
        std::printf(", the whole machine recurs every %.3f s from %.3f s", *d.exactPeriodSeconds,
                    d.exactFrom);
      break;
    case LengthKind::End:
      std::printf("ends at %.3f s (%s)", d.endSeconds, std::string(d.method).c_str());
      break;
    case LengthKind::Unknown:
      std::printf("no loop or end in %.0f s", d.searchedSeconds);
      break;
  }
  std::printf("; tags: ");
  // The agreement is printed only beside a tagged length; without one the line says just "none".
  if (e.length.known())
    std::printf("%.3f s + %.3f s fade (%s), %s", e.length.lengthSeconds, e.length.fadeSeconds,
                std::string(lengthSourceName(e.length.lengthSource)).c_str(),
                std::string(player::tagAgreementName(agrees)).c_str());
  else
    std::printf("none");
  std::printf("; %.2f s CPU\n", cpu);
}

double cpuSeconds() {
  // The starting point of std::clock is not defined, so only the difference between two calls has
  // a meaning.
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

Runner addLength(CLI::App& app) {
  struct Args {
    std::string path;
    bool json = false;
    bool exact = false;
    double maxSeconds = 600.0;
    EchoClear echoClear = EchoClear::No;
  };
  // Shared with the returned runner, since the parser fills these fields after addLength has
  // returned. Values not given on the command line keep the defaults above.
  auto args = std::make_shared<Args>();
  CLI::App* sub = app.add_subcommand(
      "length", "Find each song's loop (intro and loop length) or end by running it, beside its tags");
  sub->add_option("PATH", args->path, "SPC file, folder or archive")->required();
  sub->add_flag("--json", args->json, "Print one JSON object");
  sub->add_flag(
      "--exact", args->exact,
      "For a loop, also find the period after which the whole machine recurs bit for bit (runs the song "
      "a second time)");
  sub->add_option("--max-seconds", args->maxSeconds, "The most of each song to run (default 600)")
      ->check(secondsValidator(3600.0, 1.0));
  addEchoClearOption(*sub, args->echoClear);
  return [args] {
    const player::Playlist list = player::Playlist::open(std::filesystem::path(args->path));
    nlohmann::ordered_json songs = nlohmann::ordered_json::array();
    int failed = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const player::PlaylistEntry& e = list[i];
      // Inside the loop, so that a song that fails does not end the list.
      try {
        const double before = cpuSeconds();
        player::LoopSearchOptions options;
        options.maxSeconds = args->maxSeconds;
        options.echoClear = args->echoClear;
        options.exactPeriod = args->exact;
        const player::DetectedLength d = player::findSongLength(list.bytesOf(i), options);
        // Taken before the comparison and the printing, so the figure covers fetching the song's
        // bytes and the search, including the second run that --exact asks for.
        const double cpu = cpuSeconds() - before;
        const player::TagAgreement agrees = player::compareWithTags(d, e.length);
        if (!args->json) {
          printDetected(e, d, agrees, cpu);
          // A search can take a while; without the flush a pipe or a file would receive the lines
          // in blocks, long after their songs were done.
          std::fflush(stdout);
          continue;
        }
        nlohmann::ordered_json j;
        j["name"] = e.name;
        j["detected"] = detectedJson(d);
        j["tagged_seconds"] = e.length.known() ? seconds(e.length.lengthSeconds) : nullptr;
        j["tagged_fade_seconds"] = e.length.known() ? seconds(e.length.fadeSeconds) : nullptr;
        j["length_source"] = lengthSourceName(e.length.lengthSource);
        j["tags"] = player::tagAgreementName(agrees);
        j["cpu_seconds"] = std::round(cpu * 1000) / 1000;
        songs.push_back(j);
      } catch (const KanteloError& error) {
        // A failed song gets no element in "songs"; its message goes to stderr, and the count
        // decides the exit code.
        ++failed;
        std::cerr << e.name << ": " << error.number() << " - " << error.description() << "\n";
      }
    }
    if (args->json) {
      nlohmann::ordered_json j;
      j["path"] = args->path;
      j["songs"] = songs;
      j["problems"] = nlohmann::ordered_json::array();
      for (const auto& p : list.problems())
        j["problems"].push_back({{"name", p.name}, {"message", p.message}});
      std::cout << j.dump() << "\n";
    }
    for (const auto& p : list.problems()) std::cerr << p.name << ": " << p.message << "\n";
    // Problems met while opening the list do not change the exit code by themselves: ten songs
    // searched and two problems give 0, one failed search gives 1, and so does an empty list.
    return list.empty() || failed > 0 ? 1 : 0;
  };
}

}  // namespace kantelo::cli
