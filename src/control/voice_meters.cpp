/*
 * Turns one set of voice readings and a mute mask into a flat list of shapes in unscaled layout
 * pixels, and maps a click back to a voice. meterShapes builds the list from top to bottom through
 * small helpers that each append to the same vector, so the order of the calls is the painting
 * order. Drawing and click lookup both take their rows from voiceRow, which keeps a click on the
 * row the user sees. Nothing is kept between calls, and scaling is a separate step through
 * scaledBox.
 */
#include "control/voice_meters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kantelo::voices {

namespace {

MeterShape shape(MeterShape::Kind kind, LayoutRect box, Paint paint, bool lit = false) {
  return {kind, box, paint, lit, false, {}};
}

LayoutRect voiceRow(int voice) {
  return {0, kHeaderHeight + voice * kRowHeight, kMetersWidth, kRowHeight};
}

// A bar's frame in a row at y and what of it is filled: from the left for a level (0 to 1), from
// the middle for a signed value (-1 to 1).
void addBar(std::vector<MeterShape>& shapes, int x, int y, double fraction, bool fromMiddle, Paint paint) {
  // With these margins a bar 150 wide has an interior of 146 by 12, clear of the frame's line.
  constexpr int kInset = 3, kMargin = 2;
  const LayoutRect box{x, y + kInset, kBarWidth, kRowHeight - 2 * kInset};
  shapes.push_back(shape(MeterShape::Kind::Frame, box, Paint::Dim));
  const LayoutRect inner{box.x + kMargin, box.y + kMargin, box.width - 2 * kMargin, box.height - 2 * kMargin};
  fraction = std::clamp(fraction, -1.0, 1.0);
  LayoutRect filled = inner;
  if (fromMiddle) {
    // The cast drops the fraction of a pixel, so w never exceeds half. With half at 73, an output
    // of -128 gives w 73 and fills from the left edge to the middle, while 127 gives 72 pixels to
    // the right of it.
    const int half = inner.width / 2, w = static_cast<int>(std::abs(fraction) * half);
    filled.x = inner.x + half - (fraction < 0 ? w : 0);
    filled.width = w;
  } else {
    filled.width = static_cast<int>(fraction * inner.width);
  }
  // A value too small for one pixel adds no shape: an output of 1 comes to 0.57 of a pixel, which
  // is cut to 0.
  if (filled.width > 0) shapes.push_back(shape(MeterShape::Kind::Fill, filled, paint));
}

void addLamp(std::vector<MeterShape>& shapes, int x, int y, bool lit, Paint paint) {
  constexpr int kRadius = 6;
  const LayoutRect box{x + kLampWidth / 2 - kRadius, y + kRowHeight / 2 - kRadius, 2 * kRadius, 2 * kRadius};
  shapes.push_back(shape(MeterShape::Kind::Lamp, box, paint, lit));
}

void addText(std::vector<MeterShape>& shapes, LayoutRect box, std::string text, bool centred, Paint paint) {
  shapes.push_back({MeterShape::Kind::Text, box, paint, false, centred, std::move(text)});
}

// A row's name, left in its first column.
LayoutRect nameBox(int y) {
  constexpr int kIndent = 4;
  return {kIndent, y, kNameWidth - kIndent, kRowHeight};
}

}  // namespace

Rgb colourOf(Paint paint) {
  switch (paint) {
    case Paint::Envelope:
      return kEnvelopeColour;
    case Paint::Output:
      return kOutputColour;
    case Paint::KeyOn:
      return kKeyOnColour;
    case Paint::End:
      return kEndColour;
    // The paints a toolkit takes from its theme end up here as black, so a caller has to resolve
    // those before asking.
    default:
      return {0, 0, 0};
  }
}

std::string voiceName(int voice, bool muted) {
  // Voices count from 0 in the code and from 1 on screen.
  return muted ? std::to_string(voice + 1) + " muted" : "Voice " + std::to_string(voice + 1);
}

std::string volumeText(int left, int right) {
  return std::to_string(left) + " / " + std::to_string(right);
}

std::vector<MeterShape> meterShapes(const std::optional<VoiceReadings>& readings, std::uint8_t muted) {
  std::vector<MeterShape> shapes;
  shapes.push_back(shape(MeterShape::Kind::Fill, {0, 0, kMetersWidth, kMetersHeight}, Paint::Background));
  const int columnX[] = {kEnvelopeX, kOutputX, kLampX, kLampX + kLampWidth};
  const int columnWidth[] = {kBarWidth, kBarWidth, kLampWidth, kLampWidth};
  for (std::size_t i = 0; i < kColumns.size(); ++i)
    addText(shapes, {columnX[i], 0, columnWidth[i], kHeaderHeight}, std::string(kColumns[i]), true,
            Paint::Text);

  const VoiceReadings none;
  // Both choices are named objects of the same const type, so r refers to one of them without a
  // copy, and none has to outlive the loops below.
  const VoiceReadings& r = readings ? *readings : none;
  for (int v = 0; v < 8; ++v) {
    const LayoutRect row = voiceRow(v);
    // The shift binds tighter than the mask: with muted at 5, voices 0 and 2 are muted.
    const bool isMuted = (muted >> v & 1) != 0;
    // The row's fill has to come before its name, bars and lamps, or it would cover them.
    if (isMuted) shapes.push_back(shape(MeterShape::Kind::Fill, row, Paint::MutedRow));
    addText(shapes, nameBox(row.y), voiceName(v, isMuted), false, isMuted ? Paint::Dim : Paint::Text);
    const VoiceReading& reading = r.voices[static_cast<std::size_t>(v)];
    addBar(shapes, kEnvelopeX, row.y, reading.envelope / 127.0, false,
           isMuted ? Paint::Dim : Paint::Envelope);
    addBar(shapes, kOutputX, row.y, reading.output / 128.0, true, isMuted ? Paint::Dim : Paint::Output);
    addLamp(shapes, kLampX, row.y, reading.keyOn, Paint::KeyOn);
    addLamp(shapes, kLampX + kLampWidth, row.y, reading.ended, Paint::End);
  }
  // The rows here follow the order of kVolumeNames, whose size drives the loop.
  const int volumes[][2] = {{r.mainLeft, r.mainRight}, {r.echoLeft, r.echoRight}};
  for (std::size_t i = 0; i < kVolumeNames.size(); ++i) {
    const int y = kVolumesY + static_cast<int>(i) * kRowHeight;
    addText(shapes, nameBox(y), std::string(kVolumeNames[i]), false, Paint::Text);
    addBar(shapes, kEnvelopeX, y, volumes[i][0] / 128.0, true, Paint::Envelope);
    addBar(shapes, kOutputX, y, volumes[i][1] / 128.0, true, Paint::Envelope);
    addText(shapes, {kLampX, y, 2 * kLampWidth, kRowHeight}, volumeText(volumes[i][0], volumes[i][1]), false,
            Paint::Text);
  }
  return shapes;
}

LayoutRect scaledBox(const LayoutRect& box, double scale) {
  // Each edge rounded on its own, so that boxes side by side stay side by side.
  const auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  // At scale 1.25 the first voice row's edges 20 and 42 become 25 and 53, a height of 28; the next
  // row starts at 53 and is 27 high.
  const int x = at(box.x), y = at(box.y);
  return {x, y, at(box.x + box.width) - x, at(box.y + box.height) - y};
}

std::optional<int> voiceAt(int y, double scale) {
  for (int v = 0; v < 8; ++v) {
    const LayoutRect row = scaledBox(voiceRow(v), scale);
    // The bottom edge belongs to the next row, so no y matches two voices. The header, the gap and
    // the volume rows match none.
    if (y >= row.y && y < row.y + row.height) return v;
  }
  return std::nullopt;
}

}  // namespace kantelo::voices
