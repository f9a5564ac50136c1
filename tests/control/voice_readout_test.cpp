#include "control/voice_readout.h"

#include <gtest/gtest.h>

namespace kantelo {
namespace {

TEST(VoiceReadout, ClicksMuteAndSolo) {
  struct Case {
    std::uint8_t muted;
    int voice;
    bool solo;
    std::uint8_t after;
  } cases[] = {
      {0x00, 0, false, 0x01}, {0x01, 0, false, 0x00}, {0x81, 7, false, 0x01},  // mute toggles
      {0x00, 2, true, 0xFB},  {0xFB, 2, true, 0x00},                           // solo, and back to all
      {0x0F, 2, true, 0xFB},  {0xFB, 3, true, 0xF7},                           // solo moves
  };
  for (const Case& c : cases)
    EXPECT_EQ(clickVoice(c.muted, c.voice, c.solo), c.after) << int(c.muted) << " " << c.voice;
}

TEST(VoiceReadout, SignedAndFlaggedAsTheRegistersHoldThem) {
  std::array<std::uint8_t, 128> r{};
  r[0x38] = 0xFF;  // ENVX of voice 3: the top bit is not the level's
  r[0x39] = 0x80;  // OUTX: -128
  r[0x4C] = 0x08;  // KON
  r[0x7C] = 0x88;  // ENDX
  r[0x0C] = 0x7F;
  r[0x1C] = 0x81;
  r[0x2C] = 0xE0;
  const VoiceReadings v = readVoices(r);
  EXPECT_EQ(v.voices[3].envelope, 127);
  EXPECT_EQ(v.voices[3].output, -128);
  EXPECT_TRUE(v.voices[3].keyOn);
  EXPECT_TRUE(v.voices[3].ended);
  EXPECT_TRUE(v.voices[7].ended);
  EXPECT_FALSE(v.voices[7].keyOn);
  EXPECT_EQ(v.mainLeft, 127);
  EXPECT_EQ(v.mainRight, -127);
  EXPECT_EQ(v.echoLeft, -32);
}

}  // namespace
}  // namespace kantelo
