#pragma once
// The S-DSP: eight BRR voices, envelopes, noise, echo, and the 32 kHz stereo output.
//
// The chip works through a fixed schedule of 32 clocks per output sample, one clock per SPC700
// cycle. Each clock performs a few small tasks on some voice or on the echo unit, and every
// register is read at its own clock. The model keeps that schedule, so register writes take
// effect when the chip would see them: the system runs the DSP up to the current CPU cycle
// before each register access that depends on where the DSP is (see the queries below), and runs
// it on in whole samples in between.
//
// This header is the table of contents: the public face first (what the bus and the tests may
// call), then the chip's inner workings, grouped by the file that defines them, and its state,
// one plain set of fields with their widths on the chip. The step bodies live in .inl files that
// dsp.cpp includes, so the whole schedule compiles into straight-line code; the pure arithmetic
// (BRR, Gaussian, rates, noise) lives in small headers that the tests use as well.
//
// Two paths run the schedule. The reference path, runClocks, performs the tasks of each clock in
// the chip's order, clock by clock; it runs every part of a sample. The fast path, wholeSample,
// runs a sample from clock 0 to clock 31 at once, each voice's steps together, with the template
// parameter Whole of the steps set:
//
//   Invariant of the whole-sample path: a whole sample leaves exactly what its 32 clocks run one
//   by one leave: the same output, the same RAM (the echo writes), the same registers at the end
//   of the sample, the same voices and latches as far as any later clock reads them. This holds
//   because within a sample nothing but the DSP touches its registers or RAM (the system runs it
//   clock by clock up to any access that could tell, see ApuBus), so a task may read a register
//   where it uses it instead of where the chip latches it, and the order of tasks only has to
//   keep each pair that shares a value in the schedule's order (kSampleOrder in dsp.cpp). Work
//   whose result nothing within the sample can see (the echo filter of an echo that goes unheard,
//   OUTX and ENVX on their way through their buffers) may be passed by.
//   Contract: tests/dsp/whole_sample_test.cpp, WholeSampleContract.*: a busy scene run whole
//   and in pieces of 1, 5 and 31 clocks, key-ons on the sample a block loops, and runs across
//   samples from every clock.
//
// Changing what the chip does (a register's effect, a task's timing) touches four places, each
// with the test that holds it:
//   1. the reference step, at its clock in the schedule (kSchedule, the .inl step);
//   2. its whole-sample variant (the Whole branch of the step, kSampleOrder if the order moves):
//      WholeSampleContract.*;
//   3. the catch-up queries below (changesByItself, writeChangesNothing, holdsThroughSample), if
//      the register now changes by itself or a write to it starts to matter: LazyCatchUpContract.*;
//   4. the wait-loop recorder's query (echoMayWrite and wait_loop.h), if the DSP now writes RAM
//      or registers in a new place: WaitLoopContract.*;
// then the reference hash of the corpus (the oracle tests) tells whether any song sounds different.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/dsp_registers.h"
#include "emu/envelope.h"

// The step bodies are small and called from one place each; forcing them inline keeps a sample's
// 32 clocks one straight run of code.
#define KANTELO_DSP_STEP [[gnu::always_inline]] inline

namespace kantelo::emu {

class Dsp {
 public:
  static constexpr int kClocksPerSample = 32;

  // One voice's inner state (inspection: voice()).
  struct Voice {
    // Decoded samples, 12 in a ring (15-bit values held doubled), stored twice so the four
    // interpolation taps never wrap.
    std::array<std::int32_t, 24> buffer{};
    std::int32_t bufferPos = 0;          // 0, 4 or 8: where the next four decoded samples go
    std::int32_t interpPos = 0;          // 15 bits: sample index (3) and 12-bit fraction
    std::int32_t brrAddress = 0;         // 16 bits: current BRR block
    std::int32_t brrOffset = 1;          // 1, 3, 5, 7: next byte pair in the block
    std::int32_t konDelay = 0;           // 0-5: samples until a keyed-on voice plays
    EnvMode envMode = EnvMode::Release;  // 2 bits: attack, decay, sustain or release
    std::int32_t env = 0;                // 11 bits: envelope level
    std::int32_t hiddenEnv = 0;          // 12-bit signed: the level before clamping, which GAIN mode 7 tests
    std::uint8_t envxOut = 0;            // 7 bits: ENVX value computed at V3, written at V9
  };

  // dsp.cpp: power-on, snapshot load, register access, running, output.
  // ram: the APU's 64 KiB audio RAM, which the DSP reads (directory, samples, echo) and writes (echo).
  explicit Dsp(std::uint8_t* ram);
  // other's state, on another copy of the RAM (for runs from one moment, side by side).
  Dsp(const Dsp& other, std::uint8_t* ram);
  void reset();  // power-on state: all registers 0 except FLG $E0 (soft reset, mute, echo off)
  // Puts a snapshot's registers in place with the internal state cleared, as a player resuming
  // a file does: voices silent, KON pending as the register holds it, schedule at clock 0.
  void load(const std::array<std::uint8_t, 128>& registerImage);
  // Register access as the CPU sees it through $F3; address is $00-$7F.
  std::uint8_t read(std::uint8_t address) const { return regs[address & 0x7F]; }
  void write(std::uint8_t address, std::uint8_t value);
  // Advances by clocks (SPC700 cycles): the rest of a split sample clock by clock, then whole
  // samples, then the start of the next clock by clock. Each finished sample goes to the output.
  void run(int clocks);
  // Where run() stores finished samples (interleaved left/right frames); samples beyond
  // capacity are dropped, all of them with nullptr.
  void setOutput(std::int16_t* frames, std::size_t capacity);
  std::size_t outputCount() const { return outCount; }
  // Voices left out of the main mix (bit n: voice n), for a listener picking voices apart. The chip
  // knows nothing of it: no register, no RAM and no later sample but the output changes, so the echo
  // goes on taking every voice and what is heard of the echo still carries a muted voice. Kept
  // through reset and load, as it is the listener's, not the song's.
  void setOutputMute(std::uint8_t voices) { outputMute = voices; }
  // Stems: with frames set, every sample also appends each voice's dry sound and the echo return,
  // as the output stage scales them (master or echo volume) and before they are summed and clamped:
  // what the output would be with only that voice in the main mix and the echo return left out
  // (or only the echo return). FLG's mute silences them too. nullptr stops it. The chip knows
  // nothing of it, as of setOutputMute.
  using StemFrame = std::array<std::array<std::int16_t, 2>, 9>;  // voices 0-7, then the echo return
  void setStemOutput(std::vector<StemFrame>* frames) { stemOut = frames; }
  // Without sound, run() only moves the schedule on: no voice, no echo (its RAM writes included),
  // no output, no status registers. The CPU still sees the same chip as long as it reads none of
  // the registers the chip changes itself nor the echo buffer (the bus's soundless guard watches
  // for both): every other register reads as last written, and writeChangesNothing answers the
  // same, as a pending key-on only ever holds bits of KON's value. Kept through reset and load,
  // as the output mute.
  void setSoundless(bool on) { soundless = on; }
  // Every inner field of other's, on this one's RAM, keeping this one's output, mute and stems (the
  // listener's): a checkpoint's S-DSP put back exactly.
  void copyStateFrom(const Dsp& other) {
    Dsp kept(*this);
    *this = other;
    ram = kept.ram;
    out = kept.out;
    outCapacity = kept.outCapacity;
    outCount = kept.outCount;
    outputMute = kept.outputMute;
    soundless = kept.soundless;
    stemOut = kept.stemOut;
  }

  // The lazy catch-up's queries: what the bus asks to run the DSP no further than it must (see
  // the invariant in apu_bus.h).
  //
  // The registers the DSP changes as it runs: each voice's ENVX and OUTX, and ENDX. Reading any
  // other gives what the CPU last wrote there, wherever the DSP is in its schedule.
  static bool changesByItself(std::uint8_t address) {
    const int low = address & 0x0F;
    return low == dspreg::kEnvx || low == dspreg::kOutx || (address & 0x7F) == dspreg::kEndx;
  }
  // Whether write(address, value) would change nothing, now or at any later clock of the
  // schedule: the register holds the value already and the write has no effect beyond it. Such
  // a write need not wait for the DSP to catch up with the CPU. Writes to ENVX, OUTX and ENDX
  // always count (they reach the values on their way to the registers, or clear ENDX), and to
  // KON unless no key-on is pending: the DSP clears a polled KON at its own clock.
  bool writeChangesNothing(std::uint8_t address, std::uint8_t value) const {
    if (address >= 0x80) return true;  // read-only
    if (regs[address] != value || changesByItself(address)) return false;
    return address != dspreg::kKon || (value == 0 && newKon == 0);
  }
  // voice.inl: at clock 0 of a sample, whether the register reads the same at every clock of the
  // sample. Errs on the side of a change.
  bool holdsThroughSample(std::uint8_t address) const;
  int clockInSample() const { return phase; }  // 0-31: the clock the next run starts at

  // The wait loop's query (wait_loop.h), inline for the loop over a round's addresses: whether
  // the echo's writes may land at address from now on while the registers stay as they are. They
  // may in the buffer at the latched start page or at ESA's, as long as the latched length or
  // EDL's, at least the four bytes a zero length leaves; nowhere while FLG turns them off, latched
  // and in the register.
  bool echoMayWrite(std::uint16_t address) const {
    if ((tEchoEnabled & regs[dspreg::kFlg] & dspreg::kFlgEchoWritesOff) != 0) return false;
    const int length = std::max({echoLength, (regs[dspreg::kEdl] & 0x0F) * 0x800, 4});
    for (const int page : {int{tEsa}, int{regs[dspreg::kEsa]}})
      if (((address - page * 0x100) & 0xFFFF) < length) return true;
    return false;
  }

  // Inspection, for tests and benchmarks.
  const std::array<std::uint8_t, 128>& registers() const { return regs; }
  const Voice& voice(int v) const { return voices[static_cast<std::size_t>(v & 7)]; }
  int noise() const { return lfsr; }                  // 15 bits: the noise generator
  int echoFrameOffset() const { return echoOffset; }  // where in the echo buffer the next frame goes

 private:
  // Copies share the RAM pointer: only the constructor above and load() copy, each setting it.
  Dsp(const Dsp&) = default;
  Dsp& operator=(const Dsp&) = default;

  // dsp.cpp: the schedule. The reference path: step<Clock> performs one clock's tasks in the
  // chip's order; runClocks enters the schedule at any clock. The fast path: wholeSample performs
  // a sample's tasks in kSampleOrder with Whole set (see the invariant at the top).
  template <auto J, bool Whole>
  void perform();  // one task of kSchedule or kSampleOrder
  template <int Clock, std::size_t... Job>
  void stepJobs(std::index_sequence<Job...>);
  template <int Clock>
  void step();
  [[gnu::noinline]] void runClocks(int clocks);  // part of a sample, clock by clock
  template <std::size_t... Job>
  void wholeSample(std::index_sequence<Job...>);
  void emitSample(int left, int right);
  bool anyFirBeyondTap0() const;

  // voice.inl: the nine voice steps V1-V9 (V3 in three parts for voice 0) and the mixing.
  // Whole: the step runs within a whole sample, where nothing outside the DSP acts between the
  // steps; a register the chip latches at one step for a later one is then read where it is used.
  template <int V, bool Whole>
  void voice1();
  template <int V, bool Whole>
  int sourceAddress(int offset) const;
  template <int V, bool Whole>
  void voice2();
  template <int V, bool Whole>
  void voice3a();
  template <int V, bool Whole>
  void voice3b();
  template <int V, bool Whole>
  void voice3c();
  template <int V, bool Whole>
  void voice4();
  template <int V, bool Whole>
  void voice5();
  template <int V, bool Whole>
  void voice6();
  template <int V, bool Whole>
  void voice7();
  template <int V, bool Whole>
  void voice8();
  template <int V, bool Whole>
  void voice9();
  template <int V>
  void voiceOutput(int first, int last);  // channels first..last (0 left, 1 right)
  template <int V, bool Whole>
  void decodeBrr();  // four samples of the current BRR block into the voice's ring
  template <int V, bool Whole>
  void runEnvelope();
  void setEndx(int value);  // ENDX and its buffer at once
  // The global latches the voices read: PMON, NON/EON/DIR, KON/KOFF polling, counter and noise.
  void misc27();
  void misc28();
  void misc29();
  void misc30();

  // echo.inl: the echo unit's steps, clocks 22-30.
  template <bool Whole>
  void echo22();
  void echo23();
  void echo24();
  void echo25();
  void echo26();
  void echo27();
  void echo28();
  void echo29();
  void echo30();
  int echoFir(int tap, int channel) const;
  int echoOutput(int channel) const;
  void echoRead(int channel);
  void echoWrite(int channel);

  std::uint8_t* ram;                     // the APU's audio RAM, 64 KiB
  std::array<std::uint8_t, 128> regs{};  // the registers $00-$7F as the CPU reads them
  std::array<Voice, 8> voices{};         // voice n is the one at registers $n0-$n9

  // Echo history: eight stereo input samples in a ring, stored twice for wrap-free FIR reads.
  std::array<std::array<std::int32_t, 2>, 16> echoHistory{};  // 15-bit signed values
  std::int32_t echoHistoryPos = 0;                            // 3 bits
  std::int32_t echoOffset = 0;                                // 15 bits: byte offset into the echo buffer
  std::int32_t echoLength = 0;                                // EDL * 2 KiB, latched at the buffer's start
  // Whether any of FIR taps 1-7 is non-zero, kept in step with the registers by write() and
  // load(). Most songs filter with tap 0 alone, and a zero tap adds exactly 0.
  bool firBeyondTap0 = false;
  bool tEchoUnheard = false;  // set at clock 22 for the rest of the echo unit's steps (echo.inl)

  std::int32_t phase = 0;        // 5 bits: next clock of the schedule
  std::int32_t counter = 0;      // rate counter, 0 .. kCounterRange - 1, counting down
  std::uint32_t firing = 0;      // the rates that fire on this sample (bit r for rate r)
  std::int32_t lfsr = 0x4000;    // 15 bits: the noise generator's shift register
  bool everyOtherSample = true;  // KON/KOFF are polled on every second sample
  std::uint8_t kon = 0;          // KON as latched at the last poll
  std::uint8_t newKon = 0;       // KON as written, cleared after it has been polled
  std::uint8_t endxBuf = 0, envxBuf = 0, outxBuf = 0;  // status values on their way to the registers

  // Values latched at one clock and used at a later one ("t_" in the chip's timing), 8 bits unless
  // said otherwise.
  std::uint8_t tPmon = 0, tNon = 0, tEon = 0, tDir = 0, tKoff = 0;
  std::uint8_t tAdsr0 = 0, tBrrHeader = 0, tBrrByte = 0, tSrcn = 0, tEsa = 0, tEchoEnabled = 0;
  std::uint8_t tLooped = 0;  // the voice's ENDX bit, from V4 to V5
  // The source number whose directory entry the next V2 reads. The chip latches the entry's
  // address; DIR's latch cannot change between the two steps, so the address is formed only on
  // the samples that read the entry.
  std::uint8_t tDirSrcn = 0;
  std::int32_t tBrrNextAddress = 0;  // 16 bits
  std::int32_t tPitch = 0;           // 14 bits, more with pitch modulation
  std::int32_t tOutput = 0;          // 16-bit signed: the last voice's output, for OUTX and pitch modulation
  std::int32_t tEchoPointer = 0;     // 16 bits
  std::array<std::int32_t, 2> tMainOut{}, tEchoOut{}, tEchoIn{};  // 16-bit signed values

  // Output (setOutput).
  std::int16_t* out = nullptr;  // interleaved left/right frames
  std::size_t outCapacity = 0;  // frames out has room for
  std::size_t outCount = 0;     // frames stored since setOutput
  std::uint8_t outputMute = 0;  // setOutputMute
  bool soundless = false;       // setSoundless
  // setStemOutput: the frames, and this sample's part of each voice before the output stage.
  std::vector<StemFrame>* stemOut = nullptr;
  std::array<std::array<std::int32_t, 2>, 8> stemAmp{};
  StemFrame stemFrame{};
  void stemChannel(int channel);  // echo.inl: one channel's stems, where the output stage takes it
};

}  // namespace kantelo::emu
