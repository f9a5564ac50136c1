#pragma once
// What the load tests share: SPC files written from a few fields, a window stand-in that logs what
// the load shows, and a scripted APU that answers the load's port traffic as the boot ROM, the DSP
// loader and the boot stub would.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/fake_port.h"
#include "support/platform.h"  // TempDir
#include "upload/headless_host.h"

namespace kantelo::testing {

// One SPC file's contents, in the layout's fields; write() puts it on disk.
struct SpcFields {
  std::uint8_t PCL = 0, PCH = 0, A = 0, X = 0, Y = 0, PSW = 0, SP = 0xEF;
  std::string song = "Song", game = "Game", artist = "Artist";
  std::vector<std::uint8_t> RAM = std::vector<std::uint8_t>(65536, 0);
  std::array<std::uint8_t, 128> DSP{};
  std::array<std::uint8_t, 64> ExtraRAM{};

  void write(const std::filesystem::path& path) const {
    std::vector<char> bytes(0x10200, 0);
    const std::string header = "SNES-SPC700 Sound File Data v0.30";
    std::copy(header.begin(), header.end(), bytes.begin());
    const std::uint8_t regs[] = {PCL, PCH, A, X, Y, PSW, SP};
    std::copy(std::begin(regs), std::end(regs), bytes.begin() + 0x25);
    std::copy(song.begin(), song.end(), bytes.begin() + 0x2E);
    std::copy(game.begin(), game.end(), bytes.begin() + 0x4E);
    std::copy(artist.begin(), artist.end(), bytes.begin() + 0xB1);
    std::copy(RAM.begin(), RAM.end(), bytes.begin() + 0x100);
    std::copy(DSP.begin(), DSP.end(), bytes.begin() + 0x10100);
    std::copy(ExtraRAM.begin(), ExtraRAM.end(), bytes.begin() + 0x101C0);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// The window stand-in, with one shared log line per thing the load shows, so a test can see the
// order of window updates among the port calls.
class LoggingHost : public HeadlessHost {
 public:
  explicit LoggingHost(std::vector<std::string>& log) : log_(log) {}
  void setTag(TagLabel label, const std::string& tag) override {
    HeadlessHost::setTag(label, tag);
    log_.push_back("caption " + std::to_string(static_cast<int>(label)) + " [" + tagCaption(tag) + "]");
  }
  void setProgress(int value) override {
    HeadlessHost::setProgress(value);
    log_.push_back("progress " + std::to_string(value));
  }
  void setStatusText(const std::string& text) override {
    HeadlessHost::setStatusText(text);
    log_.push_back("status [" + text + "]");
  }
  void setPokeText(int port, const std::string& text) override {
    HeadlessHost::setPokeText(port, text);
    log_.push_back("poke " + std::to_string(port) + " [" + text + "]");
  }
  void showMessage(const std::string& title, const std::string& text) override {
    HeadlessHost::showMessage(title, text);
    log_.push_back("message [" + title + "] [" + text + "]");
  }
  void enablebuttons(bool enabled) override {
    HeadlessHost::enablebuttons(enabled);
    log_.push_back(enabled ? "enablebuttons true" : "enablebuttons false");
  }
  void yield() override {
    log_.push_back("yield");
    if (onYield) onYield();
  }
  void stopDriverPoll() override { log_.push_back("stopDriverPoll"); }
  void checkStateType() override { log_.push_back("checkStateType"); }
  void setDriverPanelVisible(bool visible) override {
    HeadlessHost::setDriverPanelVisible(visible);
    log_.push_back(visible ? "panel shown" : "panel hidden");
    if (onPanel) onPanel();
  }

  std::function<void()> onYield;
  std::function<void()> onPanel;

 private:
  std::vector<std::string>& log_;
};

// The APU as the load sees it: after a reset port 0 reads $AA; every write to port 0 is echoed; the
// DSP loader goes back to the boot ROM ($AA) once its register 127 echo was read; the fast path's
// jump (port 0 := 1 after the 16-byte calls) starts the stub, which shows $53. Faults are set by the
// number of the write to port 0 since the reset (1 = the first $CC).
class ScriptedApu {
 public:
  // The write to port 0 that starts the DSP loader, and the one of its last register.
  static constexpr int kLoaderKickWrite = 18;
  static constexpr int kLastRegisterWrite = 146;

  explicit ScriptedApu(FakePort& port) : port_(port) { heal(); }

  // Back to an APU that answers everything, attached to the port again.
  void heal() {
    bootRomAnswers = loaderReturnsToRom = stubAnswers = stubHandsOver = true;
    silentFromWrite = showsReadyFromWrite = 0;
    port_.onCall = [this](const PortCall& c) { react(c); };
    port_.write16Result = nullptr;
    port_.writeWP0IResult = nullptr;
  }

  bool bootRomAnswers = true;      // after a reset, port 0 reads $AA
  int silentFromWrite = 0;         // from this write on, port 0 keeps its value
  int showsReadyFromWrite = 0;     // from this write on, port 0 reads $AA instead of the echo
  bool loaderReturnsToRom = true;  // after register 127, port 0 reads $AA
  bool stubAnswers = true;
  bool stubHandsOver = true;  // after the port bytes, port 0 leaves $53 for the hand-over mark

 private:
  void react(const PortCall& c) {
    switch (c.fn) {
      case PortFn::Reset:
        writes_ = 0;
        fastPath_ = stubShown_ = false;
        port_.setLevel(0, bootRomAnswers ? 0xAA : 0x00);
        port_.setLevel(1, bootRomAnswers ? 0xBB : 0x00);
        break;
      // The fast path's bytes, each echoed with its index: port 0 shows the last one's.
      case PortFn::SetPort0:
        index_ = static_cast<std::uint8_t>(c.value);
        break;
      case PortFn::Write16:
        fastPath_ = true;
        index_ = static_cast<std::uint8_t>(index_ + 16);
        port_.setLevel(0, static_cast<std::uint8_t>(index_ - 1));
        break;
      case PortFn::WriteWP0I:
        port_.setLevel(0, index_++);
        break;
      case PortFn::Write:
        // The stub's last wait: port 3 gets the last of the snapshot's port bytes.
        if (c.port == 3 && stubShown_ && stubHandsOver) port_.setLevel(0, 0x00);
        if (c.port != 0) break;
        ++writes_;
        if (silentFromWrite && writes_ >= silentFromWrite) break;
        if (showsReadyFromWrite && writes_ >= showsReadyFromWrite) {
          port_.setLevel(0, 0xAA);
        } else if (fastPath_) {
          if (stubAnswers) port_.setLevel(0, 0x53);
          stubShown_ = stubAnswers;
        } else {
          port_.setLevel(0, c.value);
        }
        break;
      case PortFn::Read:
        if (c.port == 0 && writes_ == kLastRegisterWrite && c.value == 0x7F && loaderReturnsToRom)
          port_.setLevel(0, 0xAA);
        break;
      default:
        break;
    }
  }

  FakePort& port_;
  int writes_ = 0;
  bool fastPath_ = false;
  bool stubShown_ = false;
  std::uint8_t index_ = 0;
};

}  // namespace kantelo::testing
