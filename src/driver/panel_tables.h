#pragma once
// The control panel as data: its settings with their ranges and reset values, the driver command
// each one sends, the fixed buttons' commands and the equaliser presets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kantelo {

// One driver command: ports 1-3 as computed (the port takes the low 8 bits), the command number,
// and whether the sender flips the toggle so that the next wait waits for it.
struct DriverFrame {
  int p1 = 0;
  int p2 = 0;
  int p3 = 0;
  std::uint8_t command = 0;
  bool flips = false;
  bool operator==(const DriverFrame&) const = default;
};

// The panel's settings, in the order in which Play re-sends them and Reset restores them.
enum class Setting : std::uint8_t {
  Volume,              // vsVOL
  Band0,               // SldGraficEqualizer(0); bands 1-8 follow
  Output = Band0 + 9,  // optOutput: 0 Stereo, 1 Mono, 2 Surround
  Pitch,               // sldPitch
  Trans,               // sldTrans
  Pan,                 // sldPan
  Effect,              // optReverb, optDry, optPanDelay as 0, 1, 2
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::Effect) + 1;
inline constexpr int kBandCount = 9;

constexpr Setting bandSetting(int band) {
  return static_cast<Setting>(static_cast<int>(Setting::Band0) + band);
}
constexpr bool isBand(Setting s) {
  return s >= Setting::Band0 && s < bandSetting(kBandCount);
}
constexpr std::size_t index(Setting s) {
  return static_cast<std::size_t>(s);
}

struct SettingRange {
  int minimum;
  int maximum;
  int initial;  // also the Reset value
  // The command for the setting's value; part is the band number for a band, else 0.
  DriverFrame (*frame)(int part, int value);
};

namespace frames {

inline constexpr DriverFrame kPlay{0, 0, 142, 6, true};
inline constexpr DriverFrame kStop{4, 16, 1, 8, false};
inline constexpr std::uint8_t kPause = 18;
inline constexpr std::uint8_t kResume = 19;
inline constexpr DriverFrame kPauseResume{18, 191, 1, kPause, false};
constexpr DriverFrame fastForward(bool pressed) {
  return {pressed ? 120 : 64, 255, 252, 17, false};
}

constexpr DriverFrame volume(int, int v) {
  return {63, 255, -4 * v, 13, false};
}
constexpr DriverFrame band(int i, int v) {
  return {2 * i, 135 - 8 * v, 183, 29, true};
}
constexpr DriverFrame output(int, int i) {
  return {i, 1, 2, 11, true};
}
constexpr DriverFrame pitch(int, int v) {
  return {63, 255, 2 * v, 16, true};
}
// Settings 0-7 give -8 to -1, which reach the port as $F8-$FF.
constexpr DriverFrame trans(int, int v) {
  return {63, 255, v - 8, 15, true};
}
constexpr DriverFrame pan(int, int v) {
  return {63, 255, 1 - 2 * v, 14, true};
}
inline constexpr std::array<DriverFrame, 3> kEffects{{
    {116, 1, 2, 25, true},    // Reverb
    {255, 255, 0, 25, true},  // Dry
    {116, 1, 5, 25, true},    // Pan Delay
}};
constexpr DriverFrame effect(int, int i) {
  return kEffects[static_cast<std::size_t>(i)];
}

}  // namespace frames

inline constexpr std::array<SettingRange, kSettingCount> kSettings = [] {
  std::array<SettingRange, kSettingCount> t{};
  t[index(Setting::Volume)] = {-63, 0, -63, frames::volume};
  for (int b = 0; b < kBandCount; ++b) t[index(bandSetting(b))] = {-15, 0, -7, frames::band};
  t[index(Setting::Output)] = {0, 2, 2, frames::output};
  t[index(Setting::Pitch)] = {0, 63, 32, frames::pitch};
  t[index(Setting::Trans)] = {0, 15, 8, frames::trans};
  t[index(Setting::Pan)] = {-63, 0, -32, frames::pan};
  t[index(Setting::Effect)] = {0, 2, 0, frames::effect};
  return t;
}();

struct EqualizerPreset {
  std::string_view name;
  std::array<int, kBandCount> bands;
};

inline constexpr std::array<EqualizerPreset, 3> kPresets{{
    {"Flat", {-7, -7, -7, -7, -7, -7, -7, -7, -7}},
    {"Bass Boost", {-15, -15, -15, -14, -9, -5, -3, -2, -1}},
    {"Arena", {-15, -15, -14, -10, -4, -1, -4, -13, -15}},
}};

}  // namespace kantelo
