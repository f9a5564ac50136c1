// kantelo-cli info: an SPC file read and prepared as a load would, shown before loading it.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/display_text.h"
#include "base/text_format.h"
#include "json_text.h"
#include "player/song_loop.h"
#include "player/wav_export.h"
#include "short_file.h"
#include "spc/free_run.h"
#include "spc/song_length.h"
#include "spc/spc_info.h"
#include "subcommands.h"

namespace kantelo::cli {

namespace {

// The runner hands the parsed options to runInfo, which prepares the file with InspectSPCFile,
// reads its length separately and prints both as one JSON object or as a table. A file that cannot
// be read at all still gives a JSON object with null values. A file that was read but could not be
// prepared is printed in full, with its error held in the SpcInfo, and the exit code is 1 in both
// cases. Notices and error messages go to stderr, so with --json stdout holds the object alone.
struct InfoOptions {
  bool json = false;
  bool lengths = false;
  VolumeSliders volumes = kNoVolumeOverrides;
  std::string file;
};

std::string hexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    // High half first: 0x5A becomes "5A". Each byte gives two characters with no separator, so
    // byte n of the input starts at character 2n.
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::string hex(unsigned value, int digits) {
  // Room for the dollar sign, six digits and the NUL; snprintf cuts what is longer. The digits
  // argument is a least width: hex(0x2F, 4) gives "$002F", and a larger value keeps its extra
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "$%0*X", digits, value);
  return text;
}

nlohmann::ordered_json errorJson(const KanteloError& e) {
  nlohmann::ordered_json j{{"number", e.number()}};
  putText(j, "description", e.description());
  return j;
}

// Seconds with at most three decimals as the tags give them (milliseconds), not binary fractions.
double roundedSeconds(double seconds) {
  // For example 12.3456 becomes 12345.6, then 12346, then 12.346.
  return std::round(seconds * 1000.0) / 1000.0;
}

// Two kinds of absence are kept apart. No SongLength at all makes the four keys null; a SongLength
// that is not known() nulls only length_seconds and still gives the fade and both sources.
void putLengths(nlohmann::ordered_json& j, const std::optional<SongLength>& length) {
  if (!length) {
    for (const char* key : {"length_seconds", "fade_seconds", "length_source", "fade_source"})
      j[key] = nullptr;
    return;
  }
  j["length_seconds"] =
      length->known() ? nlohmann::ordered_json(roundedSeconds(length->lengthSeconds)) : nullptr;
  j["fade_seconds"] = roundedSeconds(length->fadeSeconds);
  j["length_source"] = lengthSourceName(length->lengthSource);
  j["fade_source"] = lengthSourceName(length->fadeSource);
}

std::string lengthText(const SongLength& l) {
  if (!l.known()) return "not tagged";
  char text[96];
  // The std::string copies give %s a terminated text and live until the call has ended, so their
  // c_str() pointers stay valid for it.
  std::snprintf(text, sizeof text, "%.3f s (%s), fade %.3f s (%s)", l.lengthSeconds,
                std::string(lengthSourceName(l.lengthSource)).c_str(), l.fadeSeconds,
                std::string(lengthSourceName(l.fadeSource)).c_str());
  return text;
}

nlohmann::ordered_json infoJson(const std::string& file, const SpcInfo& info, const SongLength& length,
                                const std::optional<std::string>& notice) {
  const SpcImage& im = info.image;
  nlohmann::ordered_json j;
  putText(j, "file", file);
  j["tags"] = nlohmann::ordered_json::object();
  putText(j["tags"], "song", info.song);
  putText(j["tags"], "game", info.game);
  putText(j["tags"], "artist", info.artist);
  // Registers are JSON numbers, so they show in decimal: PCH 0x05 and PCL 0x20 give 1312.
  j["registers"] = {
      {"pc", im.PCH * 256 + im.PCL}, {"a", im.A}, {"x", im.X}, {"y", im.Y}, {"psw", im.PSW}, {"sp", im.SP}};
  j["echo_start"] = info.EchoStart;
  j["echo_size"] = info.EchoSize;
  // The value is wrapped in ordered_json because both arms of the conditional need a common type,
  // to which nullptr converts. Without a prepared image there is neither a stub address nor stub
  // bytes, and both keys are null.
  j["stub_address"] = info.prepared ? nlohmann::ordered_json(info.prepared->StubAddress) : nullptr;
  j["saved_ports"] = info.SavedPorts;
  j["stub"] = info.prepared
                  ? nlohmann::ordered_json(hexBytes(std::span(info.prepared->BootStub).first(kStubLength)))
                  : nullptr;
  j["dsp_regs"] = hexBytes(info.DSPRegs);
  putLengths(j, length);
  // Only when there is one: the object is otherwise as it always was.
  if (notice) putText(j, "notice", *notice);
  j["error"] = info.error ? errorJson(*info.error) : nullptr;
  return j;
}

void printHuman(const std::string& file, const SpcInfo& info, const SongLength& length) {
  const SpcImage& im = info.image;
  const auto& dsp = info.DSPRegs;
  // The tags and the file name come from outside, so they pass through terminalText. The DSP bytes
  // are widened to unsigned because a stream would print a std::uint8_t as a character. The $FFC0
  // line depends on bit 7 of RAM[0xF1]: 0x80 or 0xB0 there means the IPL ROM was enabled, 0x30
  // means plain RAM.
  std::cout << "File:        " << terminalText(file) << "\n"
            << "Song:        " << terminalText(info.song) << "\n"
            << "Game:        " << terminalText(info.game) << "\n"
            << "Artist:      " << terminalText(info.artist) << "\n"
            << "Length:      " << lengthText(length) << "\n"
            << "Registers:   PC " << hex(im.PCH * 256u + im.PCL, 4) << "  A " << hex(im.A, 2) << "  X "
            << hex(im.X, 2) << "  Y " << hex(im.Y, 2) << "  PSW " << hex(im.PSW, 2) << "  SP "
            << hex(im.SP, 2) << "\n"
            << "Volumes:     master " << unsigned{dsp[0x0C]} << "/" << unsigned{dsp[0x1C]} << ", echo "
            << unsigned{dsp[0x2C]} << "/" << unsigned{dsp[0x3C]} << " (left/right)\n"
            << "Echo buffer: " << hex(static_cast<unsigned>(info.EchoStart), 4) << ", " << info.EchoSize
            << " bytes\n"
            << "Port bytes:  " << hex(info.SavedPorts[0], 2) << " " << hex(info.SavedPorts[1], 2) << " "
            << hex(info.SavedPorts[2], 2) << " " << hex(info.SavedPorts[3], 2) << "\n"
            << "$FFC0-$FFFF: " << ((im.RAM[0xF1] & 0x80) ? "the extra RAM (the IPL ROM was enabled)" : "RAM")
            << "\n";
  if (info.prepared) {
    // The stub's place is told by comparing addresses: equal to EchoStart means it sits at the
    // start of the echo buffer, anything else is a free run elsewhere in RAM.
    const auto address = info.prepared->StubAddress;
    std::cout << "Boot stub:   " << hex(static_cast<unsigned>(address), 4)
              << (address == info.EchoStart ? " (start of the echo buffer)" : " (free run)") << "\n";
  } else {
    std::cout << "Boot stub:   no room\n";
  }
}

// The length found by running the song, beside the tagged one.
std::string detectedText(const player::DetectedLength& d, const SongLength& tagged) {
  char text[160];
  const std::string agrees(player::tagAgreementName(player::compareWithTags(d, tagged)));
  switch (d.kind) {
    case player::LengthKind::Loop:
      std::snprintf(text, sizeof text, "intro %.3f s, loop %.3f s (%s); tags: %s", d.introSeconds,
                    d.loopSeconds, std::string(d.method).c_str(), agrees.c_str());
      break;
    case player::LengthKind::End:
      std::snprintf(text, sizeof text, "ends at %.3f s (%s); tags: %s", d.endSeconds,
                    std::string(d.method).c_str(), agrees.c_str());
      break;
    // Without a loop or an end there is nothing to hold against the tags, so the agreement is left
    // out here. The JSON gives it for every kind.
    case player::LengthKind::Unknown:
      std::snprintf(text, sizeof text, "no loop or end in %.0f s", d.searchedSeconds);
      break;
  }
  return text;
}

// The keys are the same for every kind; the times that do not belong to the kind found are null,
// so a reader can test for null instead of for a missing key.
nlohmann::ordered_json detectedJson(const player::DetectedLength& d, const SongLength& tagged) {
  nlohmann::ordered_json j;
  const bool loop = d.kind == player::LengthKind::Loop;
  j["kind"] = player::lengthKindName(d.kind);
  j["intro_seconds"] = loop ? nlohmann::ordered_json(roundedSeconds(d.introSeconds)) : nullptr;
  j["loop_seconds"] = loop ? nlohmann::ordered_json(roundedSeconds(d.loopSeconds)) : nullptr;
  j["end_seconds"] =
      d.kind == player::LengthKind::End ? nlohmann::ordered_json(roundedSeconds(d.endSeconds)) : nullptr;
  j["method"] = d.method;
  j["tags"] = player::tagAgreementName(player::compareWithTags(d, tagged));
  return j;
}

int runInfo(const InfoOptions& options) {
  // Both are optional because they are filled inside the try block and used after it; past the
  // catch, which returns, both are set.
  std::optional<SpcInfo> info;
  std::optional<SongLength> length;
  try {
    info.emplace(InspectSPCFile(pathFromText(options.file), options.volumes));
    length = ReadSongLength(pathFromText(options.file));
  } catch (const KanteloError& e) {
    if (options.json) {
      nlohmann::ordered_json j;
      putText(j, "file", options.file);
      // These are the keys infoJson writes, in the same order, so a failed file has the same shape
      // as a good one. A key added there belongs here too.
      for (const char* key : {"tags", "registers", "echo_start", "echo_size", "stub_address", "saved_ports",
                              "stub", "dsp_regs"})
        j[key] = nullptr;
      putLengths(j, std::nullopt);
      j["error"] = errorJson(e);
      std::cout << dumpJson(j) << "\n";
    }
    printError(options.file, e);
    return 1;
  }
  const std::optional<std::string> notice = shortFileNotice(options.file);
  std::optional<player::DetectedLength> detected;
  // The search runs the song, so it is done only on request, and before the first output: an
  // exception here leaves stdout empty and goes on to the caller.
  if (options.lengths) detected = player::findSongLength(player::readSongBytes(pathFromText(options.file)));
  if (options.json) {
    nlohmann::ordered_json j = infoJson(options.file, *info, *length, notice);
    if (detected) j["detected"] = detectedJson(*detected, *length);
    std::cout << dumpJson(j) << "\n";
  } else {
    printHuman(options.file, *info, *length);
    if (detected) std::cout << "Detected:    " << detectedText(*detected, *length) << "\n";
  }
  if (notice) std::cerr << terminalText(*notice) << "\n";
  // Checked last, so that tags, registers and length are shown even when the image could not be
  // prepared; the exit code still tells a script that a load would fail.
  if (info->error) {
    printError(options.file, *info->error);
    return 1;
  }
  return 0;
}

}  // namespace

Runner addInfo(CLI::App& app) {
  // CLI11 writes into these fields while parsing, after this function has returned. The runner's
  // copy of the pointer keeps them alive, so the runner has to exist until parsing is done.
  auto options = std::make_shared<InfoOptions>();
  auto* info = app.add_subcommand("info", "Read and prepare an SPC file as a load would (no port traffic)");
  info->add_flag("--json", options->json, "Print one JSON object");
  info->add_flag(
      "--lengths", options->lengths,
      "Also find the song's loop or end by running it on the virtual APU (takes up to a few seconds)");
  addVolumesOption(*info, options->volumes);
  info->add_option("FILE", options->file, "The SPC file")->required();
  return [options] { return runInfo(*options); };
}

}  // namespace kantelo::cli
