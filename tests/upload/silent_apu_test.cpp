// The virtual APU falling silent at any point of a load (the cable pulled): every wait ends within
// its bound, on the injected clock, the failure is reported and the next load succeeds.
#include <gtest/gtest.h>

#include "load_fixture.h"
#include "port/counting_port.h"
#include "resume_check.h"

namespace kantelo {
namespace {

// Passes calls to the virtual APU until the cable is pulled; after that the APU hears nothing, reads
// give what its ports showed last, and the library's own handshakes time out.
class PulledCable final : public ApuPortLibrary {
 public:
  explicit PulledCable(ApuPortLibrary& inner) : inner_(inner) {}
  std::int64_t pullAtCall = -1;  // the 0-based call from which nothing gets through; -1 = never

  std::int32_t ReadSPC700(std::int32_t port) override {
    if (live()) last_[port & 3] = inner_.ReadSPC700(port);
    return last_[port & 3];
  }
  void WriteSPC700(std::int32_t port, std::int32_t value) override {
    if (live()) inner_.WriteSPC700(port, value);
  }
  void ResetAPU() override {
    if (live()) inner_.ResetAPU();
  }
  void SetPort0(std::int32_t index) override {
    if (live()) inner_.SetPort0(index);
  }
  std::int32_t Write16bytes(const Block16& bytes) override { return live() ? inner_.Write16bytes(bytes) : 1; }
  std::int32_t WriteSPC700_WP0I(std::int32_t port, std::int32_t value) override {
    return live() ? inner_.WriteSPC700_WP0I(port, value) : 1;
  }

 private:
  bool live() { return pullAtCall < 0 || calls_++ < pullAtCall; }
  ApuPortLibrary& inner_;
  std::int64_t calls_ = 0;
  std::array<std::int32_t, 4> last_{};
};

TEST(SilentApu, EveryWaitEndsWithinItsBound) {
  testing::TempDir dir;
  testing::SpcFields f;
  for (int a = 0x4000; a < 0x4100; ++a) f.RAM[a] = 0xFF;
  f.write(dir / "song.spc");
  const std::string path = (dir / "song.spc").string();

  // Where the library's own functions first come, and where the top bytes end, from one healthy
  // load.
  std::int64_t total = 0;
  std::array<std::int64_t, kPortFnCount> first;
  first.fill(-1);
  std::int64_t afterTop = 0;
  {
    player::VirtualApuPort apu;
    CountingPort counting(apu);
    counting.onCall = [&](PortFn fn, std::int32_t, std::int32_t) {
      if (first[portFnIndex(fn)] < 0) first[portFnIndex(fn)] = total;
      if (fn == PortFn::WriteWP0I) afterTop = total + 1;
      ++total;
    };
    HeadlessHost host;
    MainState state;
    FakeClock clock(0.0, 1e-5);
    Loader(counting, host, host, state, clock).LoadAPU(path);
    ASSERT_TRUE(host.messages.empty());
  }
  // Silence at the reset, at the first handshakes, amid the registers and the low RAM, at the
  // fast path's start, amid the bulk, at the top bytes and at the jump to the stub. The last four
  // calls (the port bytes after the stub's $53) are acknowledged by nothing, so silence there
  // cannot show.
  const std::vector<std::int64_t> pullPoints = {0,
                                                1,
                                                10,
                                                40,
                                                200,
                                                500,
                                                1000,
                                                first[portFnIndex(PortFn::SetPort0)],
                                                first[portFnIndex(PortFn::Write16)],
                                                total / 2,
                                                first[portFnIndex(PortFn::WriteWP0I)],
                                                afterTop,
                                                afterTop + 3,
                                                total - 5};

  for (std::int64_t at : pullPoints) {
    SCOPED_TRACE("cable pulled at call " + std::to_string(at) + " of " + std::to_string(total));
    player::VirtualApuPort apu;
    PulledCable cable(apu);
    cable.pullAtCall = at;
    HeadlessHost host;
    MainState state;
    FakeClock clock(0.0, 1e-4);
    Loader loader(cable, host, host, state, clock);
    loader.LoadAPU(path);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind("-2000000 - Error Loading SPC", 0), 0u) << host.messages[0].text;
    EXPECT_TRUE(host.buttonsEnabled);
    // At most one bounded wait ran to its end: the load gives up at the first silence.
    EXPECT_LT(clock.now(), 2.1);

    cable.pullAtCall = -1;
    loader.LoadAPU(path);
    EXPECT_EQ(host.messages.size(), 1u) << host.messages.back().text;
  }
}

}  // namespace
}  // namespace kantelo
