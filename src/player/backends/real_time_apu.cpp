#include "player/backends/real_time_apu.h"

#include <algorithm>
#include <cmath>

#include "emu/state.h"
#include "player/snapshot_file.h"

namespace kantelo::player {

RealTimeApu::RealTimeApu(Clock& clock) : clock_(clock), lastPace_(clock.now()) {
  cyclesAtPace_ = port_.apu().cycles();
}

RealTimeApu::~RealTimeApu() {
  stopPacing();
}

void RealTimeApu::setBoard(std::optional<BoardCosts> costs) {
  std::lock_guard lock(mutex_);
  board_ = costs;
  // Whatever lead the APU had (a device's pull) is dropped: the board's time starts now.
  lastPace_ = clock_.now();
  owedCycles_ = 0.0;
  cyclesAtPace_ = port_.apu().cycles();
  primed_ = false;
}

template <class F>
decltype(auto) RealTimeApu::boardAccess(const BoardCosts& costs, F&& access) {
  clock_.waitUntil(clock_.now() + std::max(costs.access, BoardCosts::kMinAccess));
  std::lock_guard lock(mutex_);
  catchUp();
  return access();
}

template <class F>
decltype(auto) RealTimeApu::boardTransfer(double cost, F&& transfer) {
  const double start = clock_.now();
  std::unique_lock lock(mutex_);
  catchUp();
  const double caughtUp = clock_.now();
  const std::uint64_t before = port_.apu().cycles();
  const auto result = transfer();
  const double apuTime = static_cast<double>(port_.apu().cycles() - before) / emu::kSpc700ClockHz;
  lock.unlock();
  clock_.waitUntil(std::max(start + cost, caughtUp + apuTime));
  return result;
}

std::int32_t RealTimeApu::ReadSPC700(std::int32_t port) {
  if (const auto costs = board())
    return boardAccess(*costs,
                       [&] { return port >= 0 && port <= 3 ? std::int32_t{port_.apu().readPort(port)} : 0; });
  std::lock_guard lock(mutex_);
  catchUp();
  return port_.ReadSPC700(port);
}

void RealTimeApu::WriteSPC700(std::int32_t port, std::int32_t value) {
  if (const auto costs = board()) {
    boardAccess(*costs, [&] {
      if (port >= 0 && port <= 3) port_.apu().writePort(port, static_cast<std::uint8_t>(value));
      return 0;
    });
    return;
  }
  std::lock_guard lock(mutex_);
  catchUp();
  port_.WriteSPC700(port, value);
}

void RealTimeApu::ResetAPU() {
  const auto reset = [&] {
    port_.ResetAPU();
    fade_.reset();
    return 0;
  };
  if (const auto costs = board()) {
    boardAccess(*costs, reset);
    return;
  }
  std::lock_guard lock(mutex_);
  catchUp();
  reset();
}

void RealTimeApu::SetPort0(std::int32_t index) {
  // The board keeps the index itself: no access.
  std::lock_guard lock(mutex_);
  catchUp();
  port_.SetPort0(index);
}

std::int32_t RealTimeApu::Write16bytes(const Block16& bytes) {
  if (const auto costs = board())
    return boardTransfer(costs->block16, [&] { return port_.Write16bytes(bytes); });
  std::lock_guard lock(mutex_);
  catchUp();
  return port_.Write16bytes(bytes);
}

std::int32_t RealTimeApu::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  if (const auto costs = board())
    return boardTransfer(costs->wp0i, [&] { return port_.WriteSPC700_WP0I(port, value); });
  std::lock_guard lock(mutex_);
  catchUp();
  return port_.WriteSPC700_WP0I(port, value);
}

void RealTimeApu::runKeepingSound(std::uint64_t cycles) {
  emu::Apu& apu = port_.apu();
  if (!listened_) {
    apu.run(cycles);
    return;
  }
  const std::size_t room = cycles / emu::kCyclesPerSample + 2;
  scratch_.resize(2 * room);
  apu.setOutput(scratch_.data(), room);
  apu.run(cycles);
  buffered_.insert(buffered_.end(), scratch_.begin(),
                   scratch_.begin() + static_cast<std::ptrdiff_t>(2 * apu.outputFrames()));
  apu.setOutput(nullptr, 0);
  if (buffered_.size() > 2 * kMaxBufferedFrames) {
    buffered_.erase(buffered_.begin(), buffered_.end() - static_cast<std::ptrdiff_t>(2 * kMaxBufferedFrames));
  }
}

void RealTimeApu::pace() {
  std::lock_guard lock(mutex_);
  emu::Apu& apu = port_.apu();
  const double now = clock_.now();
  const double elapsed = std::clamp(now - lastPace_, 0.0, kMaxCatchUpSeconds);
  lastPace_ = now;
  owedCycles_ += elapsed * emu::kSpc700ClockHz;
  const double whole = std::floor(owedCycles_);
  owedCycles_ -= whole;
  const auto due = static_cast<std::uint64_t>(whole);
  const std::uint64_t driven = apu.cycles() - cyclesAtPace_;
  if (due > driven) runKeepingSound(due - driven);
  // On the board the APU is ahead only while a transfer's caller is held for it, and that lead
  // counts against the next stretch; otherwise the fixed cycles of the calls are not made up for.
  cyclesAtPace_ = board_ && driven > due ? cyclesAtPace_ + due : apu.cycles();
}

void RealTimeApu::catchUp() {
  emu::Apu& apu = port_.apu();
  const double now = clock_.now();
  constexpr double kMaxCycles = kMaxCatchUpSeconds * emu::kSpc700ClockHz;
  const double due = std::max(now - lastPace_, 0.0) * emu::kSpc700ClockHz + owedCycles_;
  const double behind = due - static_cast<double>(apu.cycles() - cyclesAtPace_);
  if (behind >= 1.0) runKeepingSound(static_cast<std::uint64_t>(std::min(behind, kMaxCycles)));
  // A long pause is skipped, and running far ahead (the audio device pulls ahead) earns no credit
  // beyond the same bound: the window starts again from here.
  if (std::abs(behind) > kMaxCycles) {
    lastPace_ = now;
    owedCycles_ = 0.0;
    cyclesAtPace_ = apu.cycles();
  }
}

void RealTimeApu::startPacing(std::chrono::milliseconds period) {
  stopPacing();
  {
    std::lock_guard lock(mutex_);
    lastPace_ = clock_.now();
    cyclesAtPace_ = port_.apu().cycles();
  }
  pacerStop_ = false;
  pacer_ = std::thread([this, period] {
    std::unique_lock lock(pacerMutex_);
    while (!pacerWake_.wait_for(lock, period, [this] { return pacerStop_; })) {
      lock.unlock();
      pace();
      lock.lock();
    }
  });
}

void RealTimeApu::stopPacing() {
  if (!pacer_.joinable()) return;
  {
    std::lock_guard lock(pacerMutex_);
    pacerStop_ = true;
  }
  pacerWake_.notify_all();
  pacer_.join();
}

void RealTimeApu::render(std::int16_t* stereo, std::size_t frames) {
  std::lock_guard lock(mutex_);
  if (board_) {
    renderOnBoard(stereo, frames);
    return;
  }
  listened_ = true;
  // First what catch-ups ran since the last pull, then the APU runs for the rest.
  const std::size_t taken = std::min(frames, buffered_.size() / 2);
  std::copy_n(buffered_.begin(), 2 * taken, stereo);
  buffered_.erase(buffered_.begin(), buffered_.begin() + static_cast<std::ptrdiff_t>(2 * taken));
  if (taken < frames) {
    emu::Apu& apu = port_.apu();
    const std::size_t rest = frames - taken;
    apu.setOutput(stereo + 2 * taken, rest);
    while (apu.outputFrames() < rest) apu.run((rest - apu.outputFrames()) * emu::kCyclesPerSample);
    apu.setOutput(nullptr, 0);
  }
  if (fade_) fade_->apply({stereo, 2 * frames});
}

void RealTimeApu::renderOnBoard(std::int16_t* stereo, std::size_t frames) {
  // Only what the APU played up to now: a device pulls ahead of the clock, and an APU run ahead
  // would see the host's writes late. The sound comes one pull late instead: the first pulls are
  // silent until a pull's worth is kept in reserve, which then absorbs the pulls' jitter.
  listened_ = true;
  catchUp();
  if (!primed_ && buffered_.size() / 2 < 2 * frames) {
    std::fill_n(stereo, 2 * frames, std::int16_t{0});
    return;
  }
  primed_ = true;
  const std::size_t taken = std::min(frames, buffered_.size() / 2);
  std::copy_n(buffered_.begin(), 2 * taken, stereo);
  buffered_.erase(buffered_.begin(), buffered_.begin() + static_cast<std::ptrdiff_t>(2 * taken));
  std::fill(stereo + 2 * taken, stereo + 2 * frames, std::int16_t{0});
  if (fade_) fade_->apply({stereo, 2 * frames});
}

std::optional<std::array<std::uint8_t, 128>> RealTimeApu::dspRegisters() {
  std::lock_guard lock(mutex_);
  return port_.apu().dspRegisters();
}

std::optional<std::vector<std::uint8_t>> RealTimeApu::stateSnapshot() {
  emu::ApuState state;
  {
    std::lock_guard lock(mutex_);
    state = emu::captureState(port_.apu());
  }
  return snapshotFile(state);
}

bool RealTimeApu::setFade(int startFrames, int fadeFrames) {
  setFade(startFrames < 0 ? std::nullopt
                          : std::optional(FadeOut(static_cast<std::size_t>(startFrames),
                                                  static_cast<std::size_t>(std::max(fadeFrames, 0)))));
  return true;
}

bool RealTimeApu::setVoiceMute(std::uint8_t voices) {
  std::lock_guard lock(mutex_);
  port_.apu().setOutputMute(voices);
  return true;
}

}  // namespace kantelo::player
