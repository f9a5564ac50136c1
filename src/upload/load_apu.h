#pragma once
// The load: from a file path to a running song.

#include <string>

#include "apu/clock.h"
#include "apu/port_library.h"
#include "upload/main_state.h"
#include "upload/main_window_host.h"

namespace kantelo {

class Loader {
 public:
  Loader(ApuPortLibrary& port, MainWindowHost& host, MainState& state, Clock& clock);

  // Loads strSPCFile. Never throws: every failure is reported through the host's message box.
  // A request made while a load runs (inside one of its yields) is deferred: the most recent one
  // runs when the current load ends.
  void LoadAPU(const std::string& strSPCFile);

  // True while a load runs; port tools refuse to start then.
  bool busy() const { return busy_; }

 private:
  ApuPortLibrary& port_;
  MainWindowHost& host_;
  MainState& state_;
  Clock& clock_;
  bool busy_ = false;
};

}  // namespace kantelo
