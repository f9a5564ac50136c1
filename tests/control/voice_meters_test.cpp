#include "control/voice_meters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kantelo {
namespace {

using namespace voices;
using Kind = MeterShape::Kind;

const MeterShape* textShape(const std::vector<MeterShape>& shapes, const std::string& text) {
  const auto it = std::find_if(shapes.begin(), shapes.end(),
                               [&](const MeterShape& s) { return s.kind == Kind::Text && s.text == text; });
  return it == shapes.end() ? nullptr : &*it;
}

// The shapes that lie in a row of the grid (y from the meters' top, height one row).
std::vector<MeterShape> inRow(const std::vector<MeterShape>& shapes, int y) {
  std::vector<MeterShape> out;
  for (const MeterShape& s : shapes)
    if (s.box.y >= y && s.box.y + s.box.height <= y + kRowHeight) out.push_back(s);
  return out;
}

// A click where a voice's name and meters are painted lands on that voice at the common screen
// scales, the rows' painted edges included; the header and the volumes are no voice's.
TEST(VoiceMeters, ClicksLandOnTheVoicePaintedThere) {
  const auto shapes = meterShapes(std::nullopt, 0);
  for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    for (int v = 0; v < 8; ++v) {
      const MeterShape* name = textShape(shapes, voiceName(v, false));
      ASSERT_TRUE(name);
      const LayoutRect box = scaledBox(name->box, scale);
      EXPECT_EQ(voiceAt(box.y, scale), v);
      EXPECT_EQ(voiceAt(box.y + box.height - 1, scale), v);
      EXPECT_EQ(voiceAt(box.y + box.height / 2, scale), v);
      // The envelope bar of the row is painted inside the same pixels.
      for (const MeterShape& s : inRow(shapes, name->box.y)) {
        const LayoutRect b = scaledBox(s.box, scale);
        EXPECT_EQ(voiceAt(b.y, scale), v);
        EXPECT_EQ(voiceAt(b.y + b.height - 1, scale), v);
      }
    }
    const MeterShape* header = textShape(shapes, std::string(kColumns[0]));
    const MeterShape* volume = textShape(shapes, std::string(kVolumeNames[0]));
    ASSERT_TRUE(header && volume);
    for (const MeterShape* s : {header, volume}) {
      const LayoutRect b = scaledBox(s->box, scale);
      EXPECT_FALSE(voiceAt(b.y + b.height / 2, scale));
    }
    EXPECT_FALSE(voiceAt(-1, scale));
  }
}

// Boxes side by side in layout pixels stay side by side on screen: no gap or overlap between two
// rows, whatever the scale.
TEST(VoiceMeters, ScaledBoxesKeepTheirNeighbours) {
  for (const double scale : {1.0, 1.25, 1.5, 1.75}) {
    for (int y = 0; y < 60; ++y) {
      const LayoutRect a = scaledBox({3, y, 10, 7}, scale), b = scaledBox({13, y + 7, 10, 7}, scale);
      EXPECT_EQ(a.x + a.width, b.x) << scale << " " << y;
      EXPECT_EQ(a.y + a.height, b.y) << scale << " " << y;
    }
  }
}

// What a row shows follows its reading: the bars' fills (a level from the left, a signed value
// from the middle), the lamps, and a muted voice dimmed on its own background.
TEST(VoiceMeters, RowsShowTheirReadings) {
  VoiceReadings r;
  r.voices[2] = {127, -128, true, false};
  r.voices[5] = {0, 64, false, true};
  r.mainLeft = 127;
  r.mainRight = -64;
  const auto shapes = meterShapes(r, 0x20);

  const auto fills = [](const std::vector<MeterShape>& row, int x) {
    std::vector<MeterShape> out;
    for (const MeterShape& s : row)
      if (s.kind == Kind::Fill && s.box.x >= x && s.box.x < x + kBarWidth) out.push_back(s);
    return out;
  };
  const auto frame = [](const std::vector<MeterShape>& row, int x) {
    for (const MeterShape& s : row)
      if (s.kind == Kind::Frame && s.box.x == x) return s.box;
    return LayoutRect{};
  };
  const auto lamps = [](const std::vector<MeterShape>& row) {
    std::vector<bool> lit;
    for (const MeterShape& s : row)
      if (s.kind == Kind::Lamp) lit.push_back(s.lit);
    return lit;
  };
  const auto rowY = [](int v) { return kHeaderHeight + v * kRowHeight; };

  // Voice 3: a full envelope, the output all the way left of the middle, key-on lit.
  const auto row2 = inRow(shapes, rowY(2));
  const LayoutRect envFrame = frame(row2, kEnvelopeX), outFrame = frame(row2, kOutputX);
  ASSERT_EQ(fills(row2, kEnvelopeX).size(), 1u);
  const LayoutRect env = fills(row2, kEnvelopeX)[0].box;
  EXPECT_GT(env.x, envFrame.x);
  EXPECT_LT(env.x + env.width, envFrame.x + envFrame.width);
  EXPECT_EQ(env.x - envFrame.x, envFrame.x + envFrame.width - (env.x + env.width));  // whole: even margins
  ASSERT_EQ(fills(row2, kOutputX).size(), 1u);
  const LayoutRect out = fills(row2, kOutputX)[0].box;
  EXPECT_EQ(fills(row2, kOutputX)[0].paint, Paint::Output);
  EXPECT_EQ(out.x + out.width, outFrame.x + outFrame.width / 2);  // ends at the middle
  EXPECT_EQ(out.x - outFrame.x, env.x - envFrame.x);
  EXPECT_EQ(lamps(row2), (std::vector<bool>{true, false}));

  // Voice 6, muted: its row's own background, a dimmed name and bars, half the output right of
  // the middle, the end lamp lit.
  const auto row5 = inRow(shapes, rowY(5));
  EXPECT_EQ(row5.front().kind, Kind::Fill);
  EXPECT_EQ(row5.front().paint, Paint::MutedRow);
  const MeterShape* name = textShape(row5, voiceName(5, true));
  ASSERT_TRUE(name);
  EXPECT_EQ(name->paint, Paint::Dim);
  EXPECT_TRUE(fills(row5, kEnvelopeX).empty());
  ASSERT_EQ(fills(row5, kOutputX).size(), 1u);
  const MeterShape half = fills(row5, kOutputX)[0];
  EXPECT_EQ(half.box.x, outFrame.x + outFrame.width / 2);
  EXPECT_EQ(half.paint, Paint::Dim);
  EXPECT_EQ(lamps(row5), (std::vector<bool>{false, true}));

  // Unmuted voices in their colours; the main volume's values as text.
  const MeterShape* plain = textShape(row2, voiceName(2, false));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->paint, Paint::Text);
  EXPECT_TRUE(textShape(shapes, volumeText(127, -64)));
  // Nothing outside the meters.
  for (const MeterShape& s : shapes) {
    EXPECT_GE(s.box.x, 0);
    EXPECT_GE(s.box.y, 0);
    EXPECT_LE(s.box.x + s.box.width, kMetersWidth);
    EXPECT_LE(s.box.y + s.box.height, kMetersHeight);
  }
}

}  // namespace
}  // namespace kantelo
