#pragma once
// The playlist window as designed, as plain data like the other windows' (window_layouts.h): its
// controls at 96 dpi in a client area of kPlaylistWidth x kPlaylistHeight, and how each follows
// when the window is made larger or smaller. The list's columns are its text, split at tabs.

#include <array>
#include <string_view>

#include "control/window_layouts.h"

namespace kantelo {

inline constexpr const char* kPlaylistTitle = "Playlist";
inline constexpr int kPlaylistWidth = 640;
inline constexpr int kPlaylistHeight = 432;
inline constexpr int kPlaylistTickMs = 100;  // how often the time is checked and shown

inline constexpr LayoutRow kPlaylistLayout[] = {
    {"playlistOpenFolder", ControlKind::Button, "playlistWindow", "Open Folder...", {8, 8, 97, 25}},
    {"playlistOpenFile", ControlKind::Button, "playlistWindow", "Open File...", {112, 8, 89, 25}},
    {"playlistPrevious", ControlKind::Button, "playlistWindow", "Previous", {208, 8, 73, 25}},
    {"playlistNext", ControlKind::Button, "playlistWindow", "Next", {288, 8, 73, 25}},
    {"playlistTime", ControlKind::Label, "playlistWindow", "", {432, 12, 121, 17}},
    {"playlistVoices", ControlKind::Button, "playlistWindow", "Voices...", {560, 8, 73, 25}},
    // The playing song's position in whole seconds (the range is the song's time, set as it plays),
    // and the loops an untagged song plays (its choices set by the presenter).
    {"playlistPosition",
     ControlKind::Slider,
     "playlistWindow",
     "",
     {8, 40, 497, 25},
     LayoutRange{0, 0, 0, 1, 10}},
    {"playlistLoopsLabel", ControlKind::Label, "playlistWindow", "Loops:", {520, 44, 41, 17}},
    {"playlistLoops", ControlKind::ComboBox, "playlistWindow", "", {568, 40, 65, 25}},
    {"playlistSongs",
     ControlKind::List,
     "playlistWindow",
     "Track\tGame\tSong\tArtist\tLength",
     {8, 72, 625, 281}},
    // The chosen song's tags as they are edited, and the button that writes them into its file.
    {"playlistTitleLabel", ControlKind::Label, "playlistWindow", "Title:", {8, 364, 33, 17}},
    {"playlistTitle", ControlKind::TextBox, "playlistWindow", "", {44, 360, 137, 25}},
    {"playlistGameLabel", ControlKind::Label, "playlistWindow", "Game:", {185, 364, 41, 17}},
    {"playlistGame", ControlKind::TextBox, "playlistWindow", "", {228, 360, 129, 25}},
    {"playlistArtistLabel", ControlKind::Label, "playlistWindow", "Artist:", {364, 364, 41, 17}},
    {"playlistArtist", ControlKind::TextBox, "playlistWindow", "", {408, 360, 97, 25}},
    {"playlistLengthLabel", ControlKind::Label, "playlistWindow", "Length:", {512, 364, 45, 17}},
    {"playlistLength", ControlKind::TextBox, "playlistWindow", "", {560, 360, 73, 25}},
    {"playlistSaveTags", ControlKind::Button, "playlistWindow", "Save tags", {560, 392, 73, 25}},
    {"playlistStatus", ControlKind::Label, "playlistWindow", "", {8, 392, 545, 33}},
};

// How a control follows the window's size: the time, Voices... and the loops keep to the right
// edge, the position takes the width gained, the list every pixel gained, the tags keep to the
// bottom, Save tags to the bottom right, and the status line keeps to the bottom over the width
// beside it.
enum class Follow { Nothing, RightEdge, Width, BothSizes, BottomEdge, Bottom, BottomRight };
struct PlaylistFollow {
  std::string_view name;
  Follow follow;
};
inline constexpr std::array<PlaylistFollow, 16> kPlaylistFollow = {{{"playlistTime", Follow::RightEdge},
                                                                    {"playlistVoices", Follow::RightEdge},
                                                                    {"playlistPosition", Follow::Width},
                                                                    {"playlistLoopsLabel", Follow::RightEdge},
                                                                    {"playlistLoops", Follow::RightEdge},
                                                                    {"playlistSongs", Follow::BothSizes},
                                                                    {"playlistTitleLabel", Follow::Bottom},
                                                                    {"playlistTitle", Follow::Bottom},
                                                                    {"playlistGameLabel", Follow::Bottom},
                                                                    {"playlistGame", Follow::Bottom},
                                                                    {"playlistArtistLabel", Follow::Bottom},
                                                                    {"playlistArtist", Follow::Bottom},
                                                                    {"playlistLengthLabel", Follow::Bottom},
                                                                    {"playlistLength", Follow::Bottom},
                                                                    {"playlistSaveTags", Follow::BottomRight},
                                                                    {"playlistStatus", Follow::BottomEdge}}};

// The row's place in a client area of width x height pixels, the layout scaled by scale (the
// screen's dpi over 96).
constexpr LayoutRect playlistPlace(const LayoutRow& row, int width, int height, double scale) {
  const auto scaled = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
  LayoutRect r{scaled(row.geometry.x), scaled(row.geometry.y), scaled(row.geometry.width),
               scaled(row.geometry.height)};
  const int wider = width - scaled(kPlaylistWidth), taller = height - scaled(kPlaylistHeight);
  Follow follow = Follow::Nothing;
  for (const PlaylistFollow& f : kPlaylistFollow)
    if (f.name == row.name) follow = f.follow;
  switch (follow) {
    case Follow::RightEdge:
      r.x += wider;
      break;
    case Follow::Width:
      r.width += wider;
      break;
    case Follow::BothSizes:
      r.width += wider;
      r.height += taller;
      break;
    case Follow::BottomEdge:
      r.y += taller;
      r.width += wider;
      break;
    case Follow::Bottom:
      r.y += taller;
      break;
    case Follow::BottomRight:
      r.x += wider;
      r.y += taller;
      break;
    case Follow::Nothing:
      break;
  }
  return r;
}

}  // namespace kantelo
