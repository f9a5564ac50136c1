#pragma once
// The load: from a file path to a running song.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "port/port_library.h"
#include "upload/driver_handover.h"
#include "upload/load_view.h"
#include "upload/main_state.h"

namespace kantelo {

struct SpcImage;
struct PreparedImage;
struct ApuExpectation;

// What a load came to, for its caller to read rather than the window's texts.
struct LoadOutcome {
  std::optional<KanteloError> error;  // the failure its message box showed; none on success
  std::int32_t stubAddress = -1;      // where the boot stub was started, -1 before it was
  double uploadSeconds = 0;           // the upload's time, as the status text shows it
  std::string game;                   // the file's game tag, once the file was read
};

// The points of a load that its caller may time on the APU's own clock, where the port tells one.
enum class LoadMark {
  Reset,      // the APU was just reset
  StubReady,  // the boot stub has just answered, before the hand-over of the ports
};

class Loader {
 public:
  Loader(ApuPortLibrary& port, LoadView& view, DriverHandover& driver, MainState& state, Clock& clock);

  // Loads strSPCFile. Never throws: every failure is reported through the host's message box.
  // A request made while a load runs (inside one of its yields) is deferred: the most recent one
  // runs when the current load ends.
  void LoadAPU(const std::string& strSPCFile);
  // The same load of a song already in memory (an archive's entry, say), every step and report
  // as for a file. name is the song's display name; as it is no path, Load Previous keeps the
  // last file loaded from disk.
  void LoadAPU(std::vector<std::uint8_t> bytes, const std::string& name);

  // True while a load runs; port tools refuse to start then.
  bool busy() const { return busy_; }
  // The outcome of the load that ran last.
  const LoadOutcome& outcome() const { return outcome_; }
  // Called at each LoadMark a load passes, as it passes it.
  std::function<void(LoadMark)> onMark;

  // The fast upload sends a block this many times at most before the load fails.
  static constexpr int kFastBlockTries = 4;
  // The cost per port call above which the boot ROM's upload is the faster (fast_upload.cpp):
  // what the automatic choice compares the measured cost with.
  static const double kFastBreakEvenSeconds;

 private:
  // The boot ROM's last block before the jump to the stub: the low RAM $0002-$00EF after a fast
  // upload, else $0100-$FFFF.
  static constexpr std::int32_t kLowRamBytes = 0x00EE;
  static constexpr std::int32_t kBulkAndTopBytes = 0xFF00;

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
  // Jumps to the stub through the boot ROM, whose last block had lastBlockBytes bytes, and hands
  // the ports over.
  void startStub(const SpcImage& image, const PreparedImage& prepared, std::int32_t lastBlockBytes);
  // The fast upload (fast_upload.cpp), between the DSP registers and the low RAM: the RAM from
  // $0100 through the fast loader, which then gives the APU back to the boot ROM.
  void sendFastRam(SpcImage& image, const PreparedImage& prepared);
  void sendFastBlock(int first, std::span<const std::uint8_t> chained, std::uint8_t check);
  // Whether the load in this mode goes by the fast upload; Auto times a few port reads to tell.
  bool usesFastUpload(UploadMode mode);

  // Opt-in: the verified upload (verified_upload.cpp). Once the RAM is in, proves what the APU
  // holds with our verifier, sends again what differs, then starts the stub and hands over.
  void startVerified(SpcImage& image, const PreparedImage& prepared);
  // The fast loader's bytes, just sent to $0002 through the boot ROM, proven before the jump that
  // starts the loader.
  void startFastLoaderVerified(const PreparedImage& prepared, std::span<const std::uint8_t> loader);
  // Runs the verifier for want, from the boot ROM just after a block, until every report matches
  // (resending what differs); the boot ROM is then ready again.
  void proveApu(const ApuExpectation& want, const PreparedImage& prepared);
  // The stub's hand-over once it runs: the snapshot's port bytes, and its hand-over mark awaited.
  void handOverToSong(const SpcImage& image);

  // The byte the upload sends to address ($0100-$FFFF), zeroed in the image first where the echo
  // clearing applies. Both uploads send the same bytes.
  std::uint8_t sentByte(SpcImage& image, const PreparedImage& prepared, int address) const;

  // Whether a byte of the echo region is zeroed, from the option as it stands now and the file's
  // FLG: the option can change during the bulk's yields.
  bool clearsEchoByte(std::uint8_t fileFlg) const;

  ApuPortLibrary& port_;
  LoadView& view_;
  DriverHandover& driver_;
  MainState& state_;
  Clock& clock_;
  bool busy_ = false;
  bool verifying_ = false;  // the verified upload, as the option was when the load began
  std::optional<Source> deferred_;
  LoadOutcome outcome_;
};

}  // namespace kantelo
