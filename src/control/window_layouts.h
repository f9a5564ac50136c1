#pragma once
// The two windows as designed, as plain data: each control's name (the widget's object name),
// kind, caption, place at 96 dpi, initial value and range, and the order in which Tab visits the
// controls. Every toolkit builds its windows from these rows, in their order, and the layout tests
// check the built windows against them.

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace kantelo {

// What a control is, whatever the toolkit calls it.
enum class ControlKind {
  Picture,    // the program's icon
  Label,      // fixed text
  Tag,        // a label with a sunken border, sized to its text
  TextBox,    // one line of text
  PokeBox,    // a text box whose typed characters go through a key filter first
  ScriptBox,  // several lines of text, with a vertical scroll bar
  Button,
  Toggle,  // a button that stays down while what it started runs
  ScrollBar,
  Progress,
  Slider,
  Frame,     // a titled group box
  Option,    // a radio button
  CheckBox,  // a box that is ticked or not, beside its caption
  ComboBox,
  List,  // rows of texts in columns, one row chosen
};

struct LayoutRect {
  int x, y, width, height;  // a width of 0: sized to its text, only the place is fixed
};

struct LayoutRange {
  int minimum, maximum, value;
  int singleStep = 0, pageStep = 0;  // 0: not a scroll bar or slider
  int tickInterval = 0;              // a slider's ticks, 0 for none
};

struct LayoutRow {
  const char* name;
  ControlKind kind;
  const char* parent;  // the window, or the frame it sits in (its place is relative to the frame)
  const char* text;    // caption or initial text
  LayoutRect geometry;
  std::optional<LayoutRange> range = std::nullopt;
  int maxLength = 32767;  // text boxes
  bool checked = false;   // option buttons
};

// Where a window's vertical sliders have their minimum.
enum class SliderMinimum { Bottom, Top };

inline constexpr LayoutRange kVolumeRange{-1, 127, -1, 1, 5};

inline constexpr LayoutRow kForm1Layout[] = {
    {"Image1", ControlKind::Picture, "form1", "", {0, 0, 32, 32}},
    // Port panel: each port's address, poke box and monitor box
    {"Label2", ControlKind::Label, "form1", "$2140", {40, 32, 0, 0}},
    {"txtIn0", ControlKind::PokeBox, "form1", "", {80, 24, 41, 25}, {}, 2},
    {"txtOut0", ControlKind::TextBox, "form1", "", {120, 24, 41, 25}},
    {"Label3", ControlKind::Label, "form1", "$2141", {40, 56, 0, 0}},
    {"txtIn1", ControlKind::PokeBox, "form1", "", {80, 48, 41, 25}, {}, 2},
    {"txtOut1", ControlKind::TextBox, "form1", "", {120, 48, 41, 25}},
    {"Label1", ControlKind::Label, "form1", "$2142", {40, 80, 0, 0}},
    {"txtIn2", ControlKind::PokeBox, "form1", "", {80, 72, 41, 25}, {}, 2},
    {"txtOut2", ControlKind::TextBox, "form1", "", {120, 72, 41, 25}},
    {"Label4", ControlKind::Label, "form1", "$2143", {40, 104, 0, 0}},
    {"txtIn3", ControlKind::PokeBox, "form1", "", {80, 96, 41, 25}, {}, 2},
    {"txtOut3", ControlKind::TextBox, "form1", "", {120, 96, 41, 25}},
    {"HScroll1", ControlKind::ScrollBar, "form1", "", {192, 24, 209, 17}, LayoutRange{0, 1000, 0, 1, 1}},
    // Load row and progress
    {"cmdReset", ControlKind::Button, "form1", "Reset APU", {168, 96, 65, 25}},
    {"cmdLoadAPU", ControlKind::Button, "form1", "Load APU", {240, 96, 65, 25}},
    {"cmdLoadPrev", ControlKind::Button, "form1", "Load Previous", {312, 96, 89, 25}},
    {"apuLoad", ControlKind::Progress, "form1", "", {16, 128, 385, 17}, LayoutRange{0, 65535, 0}},
    // Tags: every label reads "Game:" until the first load.
    {"Label5", ControlKind::Label, "form1", "Game:", {24, 160, 0, 0}},
    {"Label6", ControlKind::Label, "form1", "Song:", {24, 184, 0, 0}},
    {"Label7", ControlKind::Label, "form1", "Artist:", {24, 208, 0, 0}},
    {"lblGame", ControlKind::Tag, "form1", "Game:", {80, 160, 0, 0}},
    {"lblSong", ControlKind::Tag, "form1", "Game:", {80, 184, 0, 0}},
    {"lblArtist", ControlKind::Tag, "form1", "Game:", {80, 208, 0, 0}},
    // Status boxes and script box
    {"txtReadSpeed", ControlKind::TextBox, "form1", "Text1", {32, 232, 89, 19}},
    {"txtUploadSpeed", ControlKind::TextBox, "form1", "", {128, 232, 209, 19}},
    {"Text1", ControlKind::ScriptBox, "form1", "", {16, 256, 193, 65}},
    // Echo-region choice
    {"Frame1", ControlKind::Frame, "form1", "Echo Region Clear", {224, 256, 185, 65}},
    {"Option1", ControlKind::Option, "Frame1", "Yes", {16, 16, 57, 17}},
    {"Option2", ControlKind::Option, "Frame1", "No", {16, 40, 57, 17}, {}, 32767, true},
    {"Option3", ControlKind::Option, "Frame1", "Auto", {104, 16, 57, 17}},
    // Volume overrides: from "no override" (-1) up to the slider's maximum
    {"Frame2", ControlKind::Frame, "form1", "Master Vol", {408, 16, 73, 129}},
    {"Frame3", ControlKind::Frame, "form1", "Echo Vol", {488, 16, 73, 129}},
    {"Slider1", ControlKind::Slider, "Frame2", "", {8, 16, 25, 105}, kVolumeRange},
    {"Slider2", ControlKind::Slider, "Frame2", "", {40, 16, 25, 105}, kVolumeRange},
    {"Slider3", ControlKind::Slider, "Frame3", "", {8, 16, 25, 105}, LayoutRange{-1, 128, -1, 1, 5}},
    {"Slider4", ControlKind::Slider, "Frame3", "", {40, 16, 25, 105}, kVolumeRange},
    {"Command1", ControlKind::Button, "form1", "Get Vol", {496, 296, 57, 25}},
    // Soak check
    {"cmdHide", ControlKind::Button, "form1", "Hide", {416, 264, 65, 25}},
    {"Initialize", ControlKind::Toggle, "form1", "Initialize", {416, 296, 65, 25}},
};

// A row by the control's name, or null.
constexpr const LayoutRow* layoutRow(std::span<const LayoutRow> rows, std::string_view name) {
  for (const LayoutRow& row : rows)
    if (name == row.name) return &row;
  return nullptr;
}
// A row's caption or initial text; empty for a name no row has.
constexpr std::string_view layoutText(std::span<const LayoutRow> rows, std::string_view name) {
  const LayoutRow* row = layoutRow(rows, name);
  return row ? row->text : std::string_view();
}
// A scroll bar's or slider's page step, as its row gives it.
constexpr int layoutPageStep(std::span<const LayoutRow> rows, std::string_view name) {
  const LayoutRow* row = layoutRow(rows, name);
  return row && row->range ? row->range->pageStep : 1;
}

// The main window's title and client size, and the rate meter's tick.
inline constexpr const char* kForm1Title = "Kantelo Win";
inline constexpr int kForm1Width = 569;
inline constexpr int kForm1Height = 324;
inline constexpr int kMeterMilliseconds = 100;

// The way to the playlist window, in the free space right of Hide and last in the tab order.
inline constexpr LayoutRow kPlaylistButton = {
    "cmdPlaylist", ControlKind::Button, "form1", "Playlist...", {488, 264, 65, 25}};

// The way to the voice view on the Windows main window, above the playlist's button: the Qt window
// reaches it from its playlist window.
inline constexpr LayoutRow kVoicesButton = {
    "cmdVoices", ControlKind::Button, "form1", "Voices...", {488, 232, 65, 25}};

// The switch for the verified upload, in the free space under the volume frames and last in the tab
// order. Off until the user asks for it: it makes every load slower.
inline constexpr LayoutRow kVerifyUploadBox = {
    "chkVerifyUpload", ControlKind::CheckBox, "form1", "Verify upload", {416, 160, 137, 17}};

// The voice view: the meters (drawn by each toolkit, voices::kMetersPlace) over its status line
// and the two exports.
inline constexpr int kVoiceViewWidth = 484;
inline constexpr int kVoiceViewHeight = 317;
inline constexpr LayoutRow kVoiceViewLayout[] = {
    {"voiceStatus", ControlKind::Label, "voiceView", "", {8, 262, 468, 16}},
    {"saveWav", ControlKind::Button, "voiceView", "Save as WAV...", {8, 284, 110, 25}},
    {"saveState", ControlKind::Button, "voiceView", "Save state as SPC...", {124, 284, 130, 25}},
};
// The stems' export, after the two.
inline constexpr LayoutRow kSaveStemsButton = {
    "saveStems", ControlKind::Button, "voiceView", "Save stems...", {260, 284, 100, 25}};

// Tab goes through the controls in the order they were placed: each port's poke box and then its
// monitor box, the load row, the status boxes and the script box, the echo choice (only the option
// that is chosen), the four sliders and the buttons on the right. Labels, frames, the progress bar
// and the scroll bar take no focus.
inline constexpr std::string_view kForm1TabOrder[] = {
    "txtIn0",         "txtOut0",  "txtIn1",   "txtOut1",    "txtIn2",      "txtOut2",
    "txtIn3",         "txtOut3",  "cmdReset", "cmdLoadAPU", "cmdLoadPrev", "txtReadSpeed",
    "txtUploadSpeed", "Text1",    "Option2",  "Slider1",    "Slider2",     "Slider3",
    "Slider4",        "Command1", "cmdHide",  "Initialize"};

// The driver panel. Its captions without a name of their own are named Label1..Label6 here, in the
// order they were placed. Its vertical sliders keep their minimum at the top, like the scroll bar.
inline constexpr int kFrmToPWidth = 446;
inline constexpr int kFrmToPHeight = 297;

inline constexpr LayoutRange kBandRange{-15, 0, -7, 1, 5, 1};

inline constexpr LayoutRow kFrmToPLayout[] = {
    {"Label1", ControlKind::Label, "frmToP", "Volume", {6, 6, 44, 16}},
    {"vsVOL", ControlKind::ScrollBar, "frmToP", "", {18, 24, 18, 148}, LayoutRange{-63, 0, -63, 1, 5}},
    {"lblVOL", ControlKind::Label, "frmToP", "63", {6, 176, 44, 16}},  // as the bar starts
    {"Command1", ControlKind::Button, "frmToP", "Reset", {56, 4, 64, 22}},
    {"Label2", ControlKind::Label, "frmToP", "9 Band Graphic Equalizer", {130, 8, 160, 16}},
    {"lblStatus", ControlKind::Label, "frmToP", "", {292, 8, 148, 16}},
    {"SldGraficEqualizer0", ControlKind::Slider, "frmToP", "", {60, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer1", ControlKind::Slider, "frmToP", "", {102, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer2", ControlKind::Slider, "frmToP", "", {144, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer3", ControlKind::Slider, "frmToP", "", {186, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer4", ControlKind::Slider, "frmToP", "", {228, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer5", ControlKind::Slider, "frmToP", "", {270, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer6", ControlKind::Slider, "frmToP", "", {312, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer7", ControlKind::Slider, "frmToP", "", {354, 28, 30, 84}, kBandRange},
    {"SldGraficEqualizer8", ControlKind::Slider, "frmToP", "", {396, 28, 30, 84}, kBandRange},
    {"Label3",
     ControlKind::Label,
     "frmToP",
     " 30.................150...............550................2K..................9Khz",
     {56, 114, 386, 14}},
    {"cmdPause", ControlKind::Button, "frmToP", "Pause", {56, 132, 72, 22}},
    {"lblLoop", ControlKind::Label, "frmToP", "Loop Count: 00", {134, 135, 92, 16}},
    {"lblPattern", ControlKind::Label, "frmToP", "Pattern #: 00", {230, 135, 86, 16}},
    {"cboGEDSP", ControlKind::ComboBox, "frmToP", "", {320, 132, 120, 22}},
    {"cmdFastForward", ControlKind::Button, "frmToP", "Fast Forward", {56, 160, 86, 22}},
    {"cmdPlay", ControlKind::Button, "frmToP", "Play", {146, 160, 46, 22}},
    {"Stop", ControlKind::Button, "frmToP", "Stop", {196, 160, 46, 22}},
    {"fraTACT", ControlKind::Frame, "frmToP", "TACT", {248, 154, 192, 36}},
    {"optTACT0", ControlKind::Option, "fraTACT", "", {6, 16, 16, 16}},
    {"optTACT1", ControlKind::Option, "fraTACT", "", {22, 16, 16, 16}},
    {"optTACT2", ControlKind::Option, "fraTACT", "", {38, 16, 16, 16}},
    {"optTACT3", ControlKind::Option, "fraTACT", "", {54, 16, 16, 16}},
    {"optTACT4", ControlKind::Option, "fraTACT", "", {70, 16, 16, 16}},
    {"optTACT5", ControlKind::Option, "fraTACT", "", {86, 16, 16, 16}},
    {"optTACT6", ControlKind::Option, "fraTACT", "", {102, 16, 16, 16}},
    {"optTACT7", ControlKind::Option, "fraTACT", "", {118, 16, 16, 16}},
    {"optTACT8", ControlKind::Option, "fraTACT", "", {134, 16, 16, 16}},
    {"optTACT9", ControlKind::Option, "fraTACT", "", {150, 16, 16, 16}},
    {"optTACT10", ControlKind::Option, "fraTACT", "", {166, 16, 16, 16}},
    {"fraOutPut", ControlKind::Frame, "frmToP", "OutPut", {6, 198, 92, 92}},
    {"optOutput0", ControlKind::Option, "fraOutPut", "Stereo", {8, 18, 80, 20}},
    {"optOutput1", ControlKind::Option, "fraOutPut", "Mono", {8, 42, 80, 20}},
    {"optOutput2", ControlKind::Option, "fraOutPut", "Surround", {8, 66, 80, 20}, {}, 32767, true},
    {"fraDSP", ControlKind::Frame, "frmToP", "DSP", {104, 198, 96, 92}},
    {"optReverb", ControlKind::Option, "fraDSP", "Reverb", {8, 18, 84, 20}, {}, 32767, true},
    {"optDry", ControlKind::Option, "fraDSP", "Dry", {8, 42, 84, 20}},
    {"optPanDelay", ControlKind::Option, "fraDSP", "Pan Delay", {8, 66, 84, 20}},
    {"Label4", ControlKind::Label, "frmToP", "Pan", {208, 206, 40, 16}},
    {"sldPan", ControlKind::Slider, "frmToP", "", {250, 202, 190, 26}, LayoutRange{-63, 0, -32, 1, 5, 2}},
    {"Label5", ControlKind::Label, "frmToP", "Trans", {208, 236, 40, 16}},
    {"sldTrans", ControlKind::Slider, "frmToP", "", {250, 232, 190, 26}, LayoutRange{0, 15, 8, 1, 5, 1}},
    {"Label6", ControlKind::Label, "frmToP", "Pitch", {208, 266, 40, 16}},
    {"sldPitch", ControlKind::Slider, "frmToP", "", {250, 262, 190, 26}, LayoutRange{0, 63, 32, 1, 5, 2}},
};

// The TACT indicators only show the driver's position: they take no focus and no clicks.
inline constexpr std::string_view kFrmToPTabOrder[] = {"Command1",
                                                       "SldGraficEqualizer0",
                                                       "SldGraficEqualizer1",
                                                       "SldGraficEqualizer2",
                                                       "SldGraficEqualizer3",
                                                       "SldGraficEqualizer4",
                                                       "SldGraficEqualizer5",
                                                       "SldGraficEqualizer6",
                                                       "SldGraficEqualizer7",
                                                       "SldGraficEqualizer8",
                                                       "cmdPause",
                                                       "cboGEDSP",
                                                       "cmdFastForward",
                                                       "cmdPlay",
                                                       "Stop",
                                                       "optOutput2",
                                                       "optReverb",
                                                       "sldPan",
                                                       "sldTrans",
                                                       "sldPitch"};

}  // namespace kantelo
