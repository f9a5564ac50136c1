#pragma once
// What the load needs of the window it runs in: the tag labels, the volume sliders, the progress
// bar, the status text, the poke boxes, a message box, the load controls and a yield. The Qt
// window implements it; tests and the command line implement it in a few lines.

#include <array>
#include <string>

#include "spc/tag_captions.h"

namespace kantelo {

// The title of every message box the program shows.
inline constexpr const char* kMessageTitle = "Kantelo win";

class LoadView : public TagCaptions {
 public:
  // The game tag of the file read last; empty before the first.
  virtual std::string gameTag() const = 0;
  // Slider1..Slider4: -1 for no override, else the volume.
  virtual std::array<int, 4> volumeSliders() const = 0;
  // apuLoad, range 0-65535.
  virtual void setProgress(int value) = 0;
  // txtUploadSpeed.
  virtual void setStatusText(const std::string& text) = 0;
  // txtIn(port).
  virtual void setPokeText(int port, const std::string& text) = 0;
  // A modal box with an OK button.
  virtual void showMessage(const std::string& title, const std::string& text) = 0;
  // Locks (false) or unlocks (true) the load controls, the poke boxes and the monitor timer.
  virtual void enablebuttons(bool enabled) = 0;
  // Processes pending events once.
  virtual void yield() = 0;
};

}  // namespace kantelo
