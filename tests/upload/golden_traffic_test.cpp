// The complete traffic of one load of a small synthetic file, against an expectation written out
// from the upload protocol by hand: every port call with its arguments, and the window updates
// among them.
#include <gtest/gtest.h>

#include <cstdio>

#include "load_fixture.h"
#include "support/fake_port.h"
#include "upload/load_apu.h"

namespace kantelo {
namespace {

using testing::LoggingHost;
using testing::ScriptedApu;
using testing::SpcFields;
using testing::TempDir;

std::string hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v);
  return buf;
}

SpcFields goldenFile() {
  SpcFields f;
  f.PCL = 0x34, f.PCH = 0x12, f.A = 0xA1, f.X = 0xB2, f.Y = 0xC3, f.PSW = 0x02, f.SP = 0xEF;
  f.song = "Golden", f.game = "Traffic", f.artist = "Kantelo";
  for (int a = 0x02; a <= 0xEF; ++a) f.RAM[a] = static_cast<std::uint8_t>(a * 7);
  f.RAM[0x00] = 0x12, f.RAM[0x01] = 0x34;
  f.RAM[0xF1] = 0x80;  // the top 64 bytes come from ExtraRAM
  f.RAM[0xF2] = 0x4C;
  f.RAM[0xF4] = 0x00, f.RAM[0xF5] = 0x0A, f.RAM[0xF6] = 0xFF, f.RAM[0xF7] = 0x10;
  f.RAM[0xFA] = 0x10, f.RAM[0xFB] = 0x20, f.RAM[0xFC] = 0x30;
  for (int i = 0; i < 16; ++i) f.RAM[0x2000 + i] = static_cast<std::uint8_t>(i + 1);
  for (int a = 0x3000; a <= 0x30FF; ++a) f.RAM[a] = 0x11;  // the one run of a value above 0
  for (int a = 0x6000; a <= 0x67FF; ++a) f.RAM[a] = 0x77;  // the echo buffer
  for (int a = 0xFFC0; a <= 0xFFFF; ++a) f.RAM[a] = 0xEE;  // never sent: ExtraRAM replaces it
  for (int i = 0; i < 64; ++i) f.ExtraRAM[i] = static_cast<std::uint8_t>(0xC0 + i);
  for (int r = 0; r < 128; ++r) f.DSP[r] = static_cast<std::uint8_t>(r);
  f.DSP[0x6C] = 0x20;  // FLG: echo writes disabled
  f.DSP[0x4C] = 0x0F;  // KON
  f.DSP[0x6D] = 0x60;  // echo buffer at $6000
  f.DSP[0x7D] = 0x01;  // of 2048 bytes
  return f;
}

TEST(GoldenTraffic, OneLoadSendsExactlyTheProtocol) {
  TempDir dir;
  const SpcFields file = goldenFile();
  file.write(dir / "golden.spc");

  std::vector<std::string> log;
  FakePort port;
  ScriptedApu apu(port);
  LoggingHost host(log);
  host.sliders = {0x40, -1, -1, -1};
  FakeClock clock(5.0);
  // Reading and preparing the file and the reset are not part of the shown time; the hand-over is.
  port.onCall = [&, react = port.onCall](const PortCall& c) {
    react(c);
    log.push_back(describe(c));
    if (c.fn == PortFn::Reset) clock.advance(1000.0);
  };
  host.onPanel = [&] { clock.advance(41.5); };
  MainState state;
  state.EchoClearMode = EchoClear::Yes;
  Loader loader(port, host, host, state, clock);
  loader.LoadAPU((dir / "golden.spc").string());

  // ---- The expectation, step by step. ----
  std::vector<std::string> want;
  auto add = [&](const std::string& s) { want.push_back(s); };
  auto write = [&](int p, unsigned v) { add("W" + std::to_string(p) + ":" + hex2(v)); };
  auto read = [&](int p, unsigned v) { add("R" + std::to_string(p) + "=" + hex2(v)); };
  auto handshake = [&](unsigned value, unsigned index) {
    write(1, value);
    write(0, index);
    read(0, index);
  };
  auto openBlock = [&] {
    read(0, 0xAA);
    write(1, 0x01);
    write(2, 0x02);
    write(3, 0x00);
    write(0, 0xCC);
    read(0, 0xCC);
  };

  add("enablebuttons false");
  add("stopDriverPoll");
  add("caption 0 [  Golden  ]");
  add("caption 1 [  Traffic  ]");
  add("caption 2 [  Kantelo  ]");
  add("Reset");
  openBlock();
  const unsigned dspLoader[16] = {0xC4, 0xF2, 0x64, 0xF4, 0xD0, 0xFC, 0xFA, 0xF5,
                                  0xF3, 0xC4, 0xF4, 0xBC, 0x10, 0xF2, 0x2F, 0xB7};
  for (unsigned i = 0; i < 16; ++i) handshake(dspLoader[i], i);
  write(1, 0x00);  // jump to $0002, ports 2 and 3 left at $02 $00
  read(0, 0x0F);
  write(0, 0x11);
  read(0, 0x11);
  // The prepared DSP registers: the file's, with the master volume left from the slider, FLG
  // muted with echo writes off, and no key-on.
  unsigned dsp[128];
  for (unsigned r = 0; r < 128; ++r) dsp[r] = r;
  dsp[0x0C] = 0x40, dsp[0x4C] = 0x00, dsp[0x6C] = 0x60, dsp[0x6D] = 0x60, dsp[0x7D] = 0x01;
  for (unsigned r = 0; r < 128; ++r) handshake(dsp[r], r);
  read(0, 0xAA);
  openBlock();
  for (unsigned a = 0x02; a <= 0xEF; ++a) {
    handshake((a * 7) & 0xFF, a - 2);
    add("progress " + std::to_string(a));
  }
  write(1, 0x01);  // a further block at $0100
  write(2, 0x00);
  write(3, 0x01);
  read(0, 0xED);
  write(0, 0xEF);
  read(0, 0xEF);
  add("SetPort0(0)");

  // What RAM $0100-$FFBF holds when it is sent: the song's return frame on its stack, the stub
  // in the top 77 bytes of the $11 run ($30B3-$30FF), and the echo buffer zeroed (mode Yes).
  std::vector<unsigned> ram(file.RAM.begin(), file.RAM.end());
  ram[0x01EF] = 0x12, ram[0x01EE] = 0x34, ram[0x01ED] = 0x02;
  const unsigned stub[77] = {0x8F, 0x12, 0x00, 0x8F, 0x34, 0x01, 0x8F, 0x30, 0xFC, 0x8F, 0x20, 0xFB, 0x8F,
                             0x10, 0xFA, 0x8F, 0x80, 0xF1, 0xCD, 0x53, 0xD8, 0xF4, 0xE4, 0xF4, 0x68, 0x00,
                             0xD0, 0xFA, 0xE4, 0xF5, 0x68, 0x0A, 0xD0, 0xFA, 0xE4, 0xF6, 0x68, 0xFF, 0xD0,
                             0xFA, 0xE4, 0xF7, 0x68, 0x10, 0xD0, 0xFA, 0xE4, 0xFD, 0xBA, 0xFE, 0xC4, 0xF4,
                             0x8F, 0x6C, 0xF2, 0x8F, 0x20, 0xF3, 0x8F, 0x4C, 0xF2, 0x8F, 0x0F, 0xF3, 0x8F,
                             0x4C, 0xF2, 0xCD, 0xEC, 0xBD, 0xE8, 0xA1, 0x8D, 0xC3, 0xCD, 0xB2, 0x7F};
  for (unsigned i = 0; i < 77; ++i) ram[0x30B3 + i] = stub[i];
  for (unsigned a = 0x6000; a <= 0x67FF; ++a) ram[a] = 0;
  for (unsigned a = 0x0100; a <= 0xFFB0; a += 16) {
    std::string s = "W16[";
    for (unsigned k = 0; k < 16; ++k) {
      if (k) s += ' ';
      s += hex2(ram[a + k]);
    }
    add(s + "]=0");
    if (a % 256 == 0) {
      add("progress " + std::to_string(a));
      add("yield");
    }
  }
  for (unsigned i = 0; i < 64; ++i) add("WP0I(1," + hex2(0xC0 + i) + ")=0");
  read(0, 0xFF);   // the echo of the last byte's index: every byte was stored
  write(3, 0x30);  // the jump to the stub at $30B3
  write(2, 0xB3);
  write(1, 0x00);
  write(0, 0x01);
  read(0, 0x53);
  write(0, 0x00);  // the snapshot's port bytes
  write(1, 0x0A);
  write(2, 0xFF);
  write(3, 0x10);
  read(0, 0x00);  // the stub's hand-over mark
  add("panel hidden");
  add("poke 0 [0]");
  add("poke 1 [A]");
  add("poke 2 [FF]");
  add("poke 3 [10]");
  add("status [Time to Upload: 41.5 seconds]");
  add("enablebuttons true");

  ASSERT_EQ(log.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(log[i], want[i]) << "entry " << i;
  EXPECT_EQ(state.TransferCounter, 65280);
  EXPECT_EQ(state.strPrevSPCFile, (dir / "golden.spc").string());
  EXPECT_EQ(state.SavedPorts, (std::array<std::uint8_t, 4>{0x00, 0x0A, 0xFF, 0x10}));
  EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kantelo
