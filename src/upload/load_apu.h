#pragma once
// The load: from a file path to a running song.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "port/port_library.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"

namespace kantelo {

struct SpcImage;
struct PreparedImage;

class Loader {
 public:
  Loader(ApuPortLibrary& port, LoadView& view, DriverHandover& driver, MainState& state, Clock& clock);

  // Loads strSPCFile. Never throws: every failure is reported through the host's message box.
  // A request made while a load runs (inside one of its yields) is deferred: the most recent one
  // runs when the current load ends.
  void LoadAPU(const std::string& strSPCFile);
  // The same load of a song already in memory (an archive's entry, say): name stands for the
  // file where the load would show or keep its path. Load Previous keeps the last file on disk.
  void LoadAPU(std::vector<std::uint8_t> bytes, const std::string& name);

  // True while a load runs; port tools refuse to start then.
  bool busy() const { return busy_; }

 private:
  // What a load is asked to read: a file on disk, or bytes in memory (shared, so a deferred
  // request costs no copy).
  struct Source {
    std::string path;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  };
  void request(Source source);
  // One load from its first step to its report (load_apu.cpp).
  void runLoad(const Source& source);
  // "number - description" in the load's message box, then the controls unlocked again.
  void report(std::int32_t number, const std::string& description);

  // The stages that talk to the APU, in the order they run (upload_stages.cpp). Each throws
  // KanteloError kErrLoad when the APU does not answer as the boot ROM or the stub should.
  void sendDspRegisters(const PreparedImage& prepared);
  void sendLowRam(const SpcImage& image);
  void sendBulk(SpcImage& image, const PreparedImage& prepared);
  void sendTop(SpcImage& image, const PreparedImage& prepared);
  void startStub(const SpcImage& image, const PreparedImage& prepared);

  // Whether a byte of the echo region is zeroed, from the option as it stands now and the file's
  // FLG: the option can change during the bulk's yields.
  bool clearsEchoByte(std::uint8_t fileFlg) const;

  ApuPortLibrary& port_;
  LoadView& view_;
  DriverHandover& driver_;
  MainState& state_;
  Clock& clock_;
  bool busy_ = false;
  std::optional<Source> deferred_;
};

}  // namespace kantelo
