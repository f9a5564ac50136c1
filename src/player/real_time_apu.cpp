/*
 * Keeps an emulated APU in step with a clock while other threads use its ports. Port calls, pacing
 * and rendering each hold mutex_ throughout, so none sees the APU in the middle of another's run.
 * A pacer thread calls pace() once a period, which runs only the cycles that other calls have not
 * already run.
 */
#include "player/real_time_apu.h"

#include <algorithm>
#include <cmath>

namespace kantelo::player {

RealTimeApu::RealTimeApu(Clock& clock) : clock_(clock), lastPace_(clock.now()) {
  cyclesAtPace_ = port_.apu().cycles();
}

RealTimeApu::~RealTimeApu() {
  stopPacing();
}

std::int32_t RealTimeApu::ReadSPC700(std::int32_t port) {
  std::lock_guard lock(mutex_);
  return port_.ReadSPC700(port);
}

void RealTimeApu::WriteSPC700(std::int32_t port, std::int32_t value) {
  std::lock_guard lock(mutex_);
  port_.WriteSPC700(port, value);
}

void RealTimeApu::ResetAPU() {
  std::lock_guard lock(mutex_);
  port_.ResetAPU();
}

void RealTimeApu::SetPort0(std::int32_t index) {
  std::lock_guard lock(mutex_);
  port_.SetPort0(index);
}

std::int32_t RealTimeApu::Write16bytes(const Block16& bytes) {
  std::lock_guard lock(mutex_);
  return port_.Write16bytes(bytes);
}

std::int32_t RealTimeApu::WriteSPC700_WP0I(std::int32_t port, std::int32_t value) {
  std::lock_guard lock(mutex_);
  return port_.WriteSPC700_WP0I(port, value);
}

void RealTimeApu::pace() {
  std::lock_guard lock(mutex_);
  emu::Apu& apu = port_.apu();
  const double now = clock_.now();
  const double elapsed = std::clamp(now - lastPace_, 0.0, kMaxCatchUpSeconds);
  lastPace_ = now;
  // The fraction of a cycle carries over so that rounding does not add up to drift: with 10.75
  // owed and 4 driven since the last pace, 6 run and 0.75 stays.
  owedCycles_ += elapsed * emu::kSpc700ClockHz;
  const double whole = std::floor(owedCycles_);
  owedCycles_ -= whole;
  const auto due = static_cast<std::uint64_t>(whole);
  const std::uint64_t driven = apu.cycles() - cyclesAtPace_;
  if (due > driven) apu.run(due - driven);
  cyclesAtPace_ = apu.cycles();
}

void RealTimeApu::startPacing(std::chrono::milliseconds period) {
  // Assigning to a joinable std::thread would terminate the program, so an earlier pacer is joined
  // first.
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
      // pacerMutex_ is released during pace() so that stopPacing() can set the flag without
      // waiting for the run.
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
  emu::Apu& apu = port_.apu();
  apu.setOutput(stereo, frames);
  while (apu.outputFrames() < frames) apu.run((frames - apu.outputFrames()) * emu::kCyclesPerSample);
  // Detached so that later runs cannot write into the caller's buffer.
  apu.setOutput(nullptr, 0);
}

}  // namespace kantelo::player
