// kantelo-cli tag: an SPC file's tags edited, or its detected loop or end written as its length, into
// a new file or in place. In place, the new contents go to a file beside it that then takes its
// name, so the song is never left half written.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "base/error.h"
#include "base/text_format.h"
#include "player/song_loop.h"
#include "player/whole_file.h"
#include "spc/spc_file.h"
#include "spc/tag_writer.h"
#include "subcommands.h"

namespace kantelo::cli {

namespace {

namespace fs = std::filesystem;

struct TagArgs {
  std::string file;
  std::string output;
  bool inPlace = false;
  bool lengths = false;
  player::LoopPlay loopPlay;
  std::optional<double> fadeSeconds;
  std::optional<std::string> title, game, artist;
  std::optional<double> lengthSeconds;
};

std::vector<std::uint8_t> readWhole(const fs::path& path) {
  const SpcFile file(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
  file.readAt(0, bytes);
  return bytes;
}

std::uint32_t ticks(double seconds) {
  return static_cast<std::uint32_t>(std::llround(seconds * kXid6TicksPerSecond));
}

// The detected length as tags: the chunk's intro, loop (played loops times) and fade, the ID666
// seconds rounded up so that the whole of it plays, and its fade.
void addDetected(TagEdits& edits, const player::DetectedLength& d, const TagArgs& args) {
  const player::LoopPlay rule{args.loopPlay.loops, args.fadeSeconds.value_or(args.loopPlay.fadeSeconds)};
  const SongLength played = player::playLength(d, rule);
  const double fade = d.kind == player::LengthKind::End ? args.fadeSeconds.value_or(0.0) : played.fadeSeconds;
  Xid6Timing t;
  t.intro = ticks(d.kind == player::LengthKind::Loop ? d.introSeconds : d.endSeconds);
  t.loop = d.kind == player::LengthKind::Loop ? ticks(d.loopSeconds) : 0;
  t.loopCount = static_cast<std::uint8_t>(rule.loops);
  t.fade = ticks(fade);
  edits.timing = t;
  edits.seconds = static_cast<std::uint32_t>(std::ceil(played.lengthSeconds - 1e-9));
  edits.fadeMs = static_cast<std::uint32_t>(std::llround(fade * 1000));
}

int runTag(const TagArgs& args) {
  const std::vector<std::uint8_t> bytes = readWhole(pathFromText(args.file));
  TagEdits edits;
  edits.title = args.title;
  edits.game = args.game;
  edits.artist = args.artist;
  if (args.lengthSeconds) edits.seconds = static_cast<std::uint32_t>(std::llround(*args.lengthSeconds));
  if (args.fadeSeconds && !args.lengths)
    edits.fadeMs = static_cast<std::uint32_t>(std::llround(*args.fadeSeconds * 1000));
  if (args.lengths) {
    const player::DetectedLength d = player::findSongLength(bytes);
    if (d.kind == player::LengthKind::Unknown) {
      std::cerr << "no loop or end found in " << d.searchedSeconds << " s; nothing written\n";
      return 1;
    }
    addDetected(edits, d, args);
    if (d.kind == player::LengthKind::Loop)
      std::printf("intro %.3f s, loop %.3f s", d.introSeconds, d.loopSeconds);
    else
      std::printf("ends at %.3f s", d.endSeconds);
    std::printf(": length %u s, fade %.3f s\n", *edits.seconds, *edits.fadeMs / 1000.0);
  }
  const std::vector<std::uint8_t> tagged = applyTagEdits(bytes, edits);
  const fs::path target = pathFromText(args.inPlace ? args.file : args.output);
  // Whole or not at all, the file in place too: it is replaced only once the new one is complete.
  player::writeWholeFile(target, tagged);
  std::cout << "wrote " << terminalText(textFromPath(target)) << "\n";
  return 0;
}

}  // namespace

Runner addTag(CLI::App& app) {
  auto args = std::make_shared<TagArgs>();
  CLI::App* sub = app.add_subcommand("tag",
                                     "Edit an SPC file's tags, or write its detected loop or end as its "
                                     "length, into a new file or in place");
  sub->add_option("FILE", args->file, "SPC file")->required();
  CLI::Option* output = sub->add_option("-o,--output", args->output, "SPC file to write");
  CLI::Option* inPlace = sub->add_flag("--in-place", args->inPlace, "Replace FILE itself");
  output->excludes(inPlace);
  sub->add_flag(
      "--lengths", args->lengths,
      "Find the song's loop or end and write it: intro, loop, loop count and fade as extended tags, the "
      "ID666 length and fade");
  sub->add_option("--loops", args->loopPlay.loops, "Loops in the written length (default 2)")
      ->check(CLI::Range(1, 100));
  sub->add_option(
         "--fade", args->fadeSeconds,
         "Fade in seconds: after the loops with --lengths (default 10; 0 for a song that ends), else the "
         "ID666 fade")
      ->check(secondsValidator(99.0));
  sub->add_option("--title", args->title, "Song title");
  sub->add_option("--game", args->game, "Game title");
  sub->add_option("--artist", args->artist, "Artist");
  CLI::Option* length = sub->add_option("--length", args->lengthSeconds, "Seconds before the fade (ID666)")
                            ->check(secondsValidator(999.0));
  length->excludes("--lengths");
  return [args, output, inPlace] {
    if (output->count() == 0 && inPlace->count() == 0) {
      std::cerr << "tag: give -o OUT.spc or --in-place\n";
      return 2;
    }
    return runTag(*args);
  };
}

}  // namespace kantelo::cli
