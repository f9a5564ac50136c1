#pragma once
// The virtual APU in real time, for the shared library: the port library of VirtualApuPort behind a
// lock, with APU time kept up with wall time. Port calls still cost their fixed cycles, so the
// handshakes and their bounds behave exactly as in-process; in between, a pacing thread (or, once
// audio is played, the audio device pulling samples through render) runs the APU for the wall time
// that passed. Every port call first brings APU time up to wall time as well: the audio device pulls
// 16 ms at a time, and a host polling a port in between must see the APU move as the clock does.
// What such a catch-up plays is kept for the next pull, so the APU never runs the same time twice.
//
// With a board model set, the calls keep a port board's time instead of the fixed cycles: the APU
// never runs ahead of wall time, each byte-port access holds the caller for the board's cost and
// happens at its end (a read sees what the APU has done by then), and the 16-byte and indexed
// calls hold it for their cost or for as long as the APU took over their handshakes, whichever is
// longer. What the host then sees is what a real APU behind such a board does.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "player/backends/board_costs.h"
#include "player/backends/virtual_apu_port.h"
#include "player/fade.h"
#include "port/apu_inspector.h"
#include "port/port_library.h"

namespace kantelo::player {

class RealTimeApu final : public ApuPortLibrary, public ApuInspector {
 public:
  // A pause of the host longer than this (a debugger, a suspended machine) is skipped, not caught up.
  static constexpr double kMaxCatchUpSeconds = 0.1;
  // Sound run by catch-ups and not yet pulled, at most (the oldest goes first): a wall clock that
  // runs faster than the sound device's cannot pile up latency.
  static constexpr std::size_t kMaxBufferedFrames = 4096;

  // clock: wall time. Pacing is off until startPacing.
  explicit RealTimeApu(Clock& clock);
  ~RealTimeApu() override;
  RealTimeApu(const RealTimeApu&) = delete;
  RealTimeApu& operator=(const RealTimeApu&) = delete;

  // The board model from now on; empty: the fixed cycles per call of VirtualApuPort.
  void setBoard(std::optional<BoardCosts> costs);
  std::optional<BoardCosts> board() {
    std::lock_guard lock(mutex_);
    return board_;
  }
  // APU cycles since the APU was created.
  std::uint64_t cycles() {
    std::lock_guard lock(mutex_);
    return port_.apu().cycles();
  }

  // The six functions, each under the lock.
  std::int32_t ReadSPC700(std::int32_t port) override;
  void WriteSPC700(std::int32_t port, std::int32_t value) override;
  void ResetAPU() override;
  void SetPort0(std::int32_t index) override;
  std::int32_t Write16bytes(const Block16& bytes) override;
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override;

  // One pacing step: runs the APU for the wall time since the previous step, less the cycles that
  // port calls and render ran meanwhile (those already moved APU time on).
  void pace();
  // A thread that paces every period until stopPacing or destruction.
  void startPacing(std::chrono::milliseconds period);
  void stopPacing();

  // For an audio device that pulls samples (it then takes the pacing thread's place): runs the APU
  // until frames stereo frames of S-DSP output are in stereo.
  void render(std::int16_t* stereo, std::size_t frames);
  // The fade at the end of a song: render scales what it hands out from now on, counting those
  // frames as the song's time. Empty: full volume. The chips themselves never see it.
  // A reset ends it: the next song starts at full volume.
  void setFade(std::optional<FadeOut> fade) {
    std::lock_guard lock(mutex_);
    fade_ = fade;
  }
  // ApuInspector's form of the same.
  bool setFade(int startFrames, int fadeFrames) override;

  // Stereo frames run by catch-ups that the next render hands out first.
  std::size_t bufferedFrames() {
    std::lock_guard lock(mutex_);
    return buffered_.size() / 2;
  }

  // ApuInspector, each under the lock for as long as a copy takes: the sound never waits on more.
  std::optional<std::array<std::uint8_t, 128>> dspRegisters() override;
  std::optional<std::vector<std::uint8_t>> stateSnapshot() override;
  bool setVoiceMute(std::uint8_t voices) override;

  // Runs f(Apu&) under the lock, for inspection.
  template <class F>
  decltype(auto) withApu(F&& f) {
    std::lock_guard lock(mutex_);
    return f(port_.apu());
  }

 private:
  // Before each port call: runs the APU for the wall time since the last pacing step that neither
  // port calls, render nor earlier catch-ups ran. Unlike pace it keeps the step's start, so the
  // cycles those ran count against the whole stretch.
  void catchUp();
  // Runs the APU; once a render has shown that someone listens, the sound is kept for the next one.
  void runKeepingSound(std::uint64_t cycles);
  // render on the board model.
  void renderOnBoard(std::int16_t* stereo, std::size_t frames);
  // A byte-port access on the board: the caller held for its cost, then access run under the lock
  // on the APU as wall time has brought it.
  template <class F>
  decltype(auto) boardAccess(const BoardCosts& costs, F&& access);
  // A transfer call on the board: run under the lock (its handshakes run the APU ahead of wall
  // time), then the caller held until wall time has caught up with the APU or the cost has passed.
  template <class F>
  decltype(auto) boardTransfer(double cost, F&& transfer);

  Clock& clock_;
  std::mutex mutex_;  // guards everything below but the pacing thread's own state
  VirtualApuPort port_;
  double lastPace_;                     // wall time of the previous pacing step
  double owedCycles_ = 0.0;             // the fraction of a cycle that wall time is ahead
  std::uint64_t cyclesAtPace_ = 0;      // APU cycle count after the previous pacing step
  bool listened_ = false;               // render has been called
  bool primed_ = false;                 // on the board: render has a pull's worth in reserve
  std::vector<std::int16_t> buffered_;  // stereo frames run by catch-ups, oldest first
  std::vector<std::int16_t> scratch_;
  std::optional<FadeOut> fade_;
  std::optional<BoardCosts> board_;

  std::mutex pacerMutex_;
  std::condition_variable pacerWake_;
  bool pacerStop_ = false;
  std::thread pacer_;
};

}  // namespace kantelo::player
