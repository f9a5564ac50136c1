#pragma once
// What the voice view's meters show, as a list of shapes in layout pixels (96 dpi) that each
// toolkit scales and paints, and which voice a click lands on, from the same grid.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/voice_readout.h"
#include "control/window_layouts.h"

namespace kantelo::voices {

// The meters' grid at 96 dpi: a header row of column captions, a row per voice (its name, the
// envelope and output bars, the key-on and end lamps), a gap, then the main and echo volumes.
inline constexpr int kRowHeight = 22;
inline constexpr int kHeaderHeight = 20;
inline constexpr int kNameWidth = 64;
inline constexpr int kBarWidth = 150;
inline constexpr int kLampWidth = 40;
inline constexpr int kGap = 8;
inline constexpr int kEnvelopeX = kNameWidth;
inline constexpr int kOutputX = kEnvelopeX + kBarWidth + kGap;
inline constexpr int kLampX = kOutputX + kBarWidth + kGap;
inline constexpr int kVolumesY = kHeaderHeight + 8 * kRowHeight + kGap;
inline constexpr std::array<std::string_view, 4> kColumns = {"Envelope", "Output", "KON", "END"};
inline constexpr std::array<std::string_view, 2> kVolumeNames = {"Main L/R", "Echo L/R"};
inline constexpr int kMetersWidth = kLampX + 2 * kLampWidth + kGap;
inline constexpr int kMetersHeight = kVolumesY + static_cast<int>(kVolumeNames.size()) * kRowHeight;
inline constexpr LayoutRect kMetersPlace = {8, 8, kMetersWidth, kMetersHeight};

struct Rgb {
  int red, green, blue;
};
inline constexpr Rgb kEnvelopeColour = {60, 160, 90};
inline constexpr Rgb kOutputColour = {70, 120, 200};
inline constexpr Rgb kKeyOnColour = {230, 150, 30};
inline constexpr Rgb kEndColour = {200, 60, 60};

// A shape's colour: one of the meters' own, or one the toolkit takes from its theme (the
// background, the text, the dimmed text and frames, a muted voice's row).
enum class Paint { Background, Text, Dim, MutedRow, Envelope, Output, KeyOn, End };
Rgb colourOf(Paint paint);  // the meters' own colours only

struct MeterShape {
  // Fill: the box in its paint. Frame: a one-pixel line inside the box. Lamp: a circle in the
  // box, outlined in Dim and filled in its paint when lit. Text: one line, centred vertically,
  // centred or from the left.
  enum class Kind { Fill, Frame, Lamp, Text };
  Kind kind;
  LayoutRect box;
  Paint paint;
  bool lit = false;      // Lamp
  bool centred = false;  // Text
  std::string text;
};

// A voice row's name: "Voice 3", or "3 muted".
std::string voiceName(int voice, bool muted);
// A volume row's values: "-20 / 20".
std::string volumeText(int left, int right);
// The meters in painting order, the background first; no readings: every bar empty, every lamp off.
std::vector<MeterShape> meterShapes(const std::optional<VoiceReadings>& readings, std::uint8_t muted);
// The voice whose row holds a click at y pixels from the meters' top, drawn at scale pixels per
// layout pixel; or nothing.
std::optional<int> voiceAt(int y, double scale = 1.0);
// A layout box in pixels at scale.
LayoutRect scaledBox(const LayoutRect& box, double scale);

}  // namespace kantelo::voices
