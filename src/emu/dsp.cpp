// Register access, snapshot load and the 32-clock schedule.
#include "emu/dsp.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "emu/echo.inl"
#include "emu/voice.inl"

namespace kantelo::emu {
namespace {

// What happens at each clock: voice steps (with their voice) and the echo and misc steps.
enum class Task : std::uint8_t {
  V1,
  V2,
  V3,
  V3a,
  V3b,
  V3c,
  V4,
  V5,
  V6,
  V7,
  V8,
  V9,
  Echo22,
  Echo23,
  Echo24,
  Echo25,
  Echo26,
  Echo27,
  Echo28,
  Echo29,
  Echo30,
  Misc27,
  Misc28,
  Misc29,
  Misc30
};

struct Job {
  Task task;
  int voice = 0;
};

struct ClockJobs {
  std::array<Job, 5> jobs{};
  int count = 0;
  constexpr ClockJobs(std::initializer_list<Job> list) {
    for (const Job& j : list) jobs[count++] = j;
  }
};

using enum Task;

// The chip's schedule, in the order the tasks of one clock are performed. Voice n's steps
// V2-V9 follow each other on consecutive clocks starting at clock 3n-3 (voice 0 at 21 with V3
// spread over 22, 25 and 30, voice 1 at 0); its V1 lies a few clocks before V2.
constexpr std::array<ClockJobs, 32> kSchedule = {{
    /* 0 */ {{V5, 0}, {V2, 1}},
    /* 1 */ {{V6, 0}, {V3, 1}},
    /* 2 */ {{V7, 0}, {V1, 3}, {V4, 1}},
    /* 3 */ {{V8, 0}, {V5, 1}, {V2, 2}},
    /* 4 */ {{V9, 0}, {V6, 1}, {V3, 2}},
    /* 5 */ {{V7, 1}, {V1, 4}, {V4, 2}},
    /* 6 */ {{V8, 1}, {V5, 2}, {V2, 3}},
    /* 7 */ {{V9, 1}, {V6, 2}, {V3, 3}},
    /* 8 */ {{V7, 2}, {V1, 5}, {V4, 3}},
    /* 9 */ {{V8, 2}, {V5, 3}, {V2, 4}},
    /* 10 */ {{V9, 2}, {V6, 3}, {V3, 4}},
    /* 11 */ {{V7, 3}, {V1, 6}, {V4, 4}},
    /* 12 */ {{V8, 3}, {V5, 4}, {V2, 5}},
    /* 13 */ {{V9, 3}, {V6, 4}, {V3, 5}},
    /* 14 */ {{V7, 4}, {V1, 7}, {V4, 5}},
    /* 15 */ {{V8, 4}, {V5, 5}, {V2, 6}},
    /* 16 */ {{V9, 4}, {V6, 5}, {V3, 6}},
    /* 17 */ {{V1, 0}, {V7, 5}, {V4, 6}},
    /* 18 */ {{V8, 5}, {V5, 6}, {V2, 7}},
    /* 19 */ {{V9, 5}, {V6, 6}, {V3, 7}},
    /* 20 */ {{V1, 1}, {V7, 6}, {V4, 7}},
    /* 21 */ {{V8, 6}, {V5, 7}, {V2, 0}},
    /* 22 */ {{V3a, 0}, {V9, 6}, {V6, 7}, {Echo22}},
    /* 23 */ {{V7, 7}, {Echo23}},
    /* 24 */ {{V8, 7}, {Echo24}},
    /* 25 */ {{V3b, 0}, {V9, 7}, {Echo25}},
    /* 26 */ {{Echo26}},
    /* 27 */ {{Misc27}, {Echo27}},
    /* 28 */ {{Misc28}, {Echo28}},
    /* 29 */ {{Misc29}, {Echo29}},
    /* 30 */ {{Misc30}, {V3c, 0}, {Echo30}},
    /* 31 */ {{V4, 0}, {V1, 2}},
}};

// The whole-sample path's order (see its invariant in dsp.h): the same tasks with each voice's
// steps together, so that the values one step hands the next stay in registers, keeping every
// pair of tasks that share a value in the schedule's order: the V1 of each voice between the two
// V2 it serves, ENDX read by a voice after the voice before it wrote it, the echo's RAM reads and
// writes around voice 0's, and the misc latches after voices 1-7 and before voice 0's V3c.
constexpr auto kSampleOrder = std::to_array<Job>({
    {V5, 0},  {V6, 0},  {V7, 0},  {V8, 0},  {V9, 0},                                          //
    {V2, 1},  {V3, 1},  {V4, 1},  {V5, 1},  {V6, 1},  {V7, 1},  {V8, 1},  {V9, 1},  {V1, 3},  //
    {V2, 2},  {V3, 2},  {V4, 2},  {V5, 2},  {V6, 2},  {V7, 2},  {V8, 2},  {V9, 2},  {V1, 4},  //
    {V2, 3},  {V3, 3},  {V4, 3},  {V5, 3},  {V6, 3},  {V7, 3},  {V8, 3},  {V9, 3},  {V1, 5},  //
    {V2, 4},  {V3, 4},  {V4, 4},  {V5, 4},  {V6, 4},  {V7, 4},  {V8, 4},  {V9, 4},  {V1, 6},  //
    {V2, 5},  {V3, 5},  {V4, 5},  {V5, 5},  {V6, 5},  {V7, 5},  {V8, 5},  {V9, 5},  {V1, 7},  //
    {V2, 6},  {V3, 6},  {V4, 6},  {V5, 6},  {V6, 6},  {V7, 6},  {V8, 6},  {V9, 6},  {V1, 0},  //
    {V2, 7},  {V3, 7},  {V4, 7},  {V5, 7},  {V6, 7},  {V7, 7},  {V8, 7},  {V9, 7},  {V1, 1},  //
    {V2, 0},  {V3a, 0}, {Echo22}, {Echo23}, {Echo24}, {V3b, 0}, {Echo25}, {Echo26},           //
    {Misc27}, {Echo27}, {Misc28}, {Echo28}, {Misc29}, {Misc30}, {V3c, 0}, {Echo29},           //
    {Echo30}, {V4, 0},  {V1, 2},
});

// The same tasks as the schedule, each once.
constexpr bool sameTasks() {
  std::array<int, 32 * 8> count{};
  auto key = [](Job j) { return static_cast<int>(j.task) * 8 + j.voice; };
  for (const ClockJobs& c : kSchedule)
    for (int i = 0; i < c.count; ++i)
      ++count[static_cast<std::size_t>(key(c.jobs[static_cast<std::size_t>(i)]))];
  for (const Job& j : kSampleOrder) --count[static_cast<std::size_t>(key(j))];
  for (int n : count)
    if (n != 0) return false;
  return true;
}
static_assert(sameTasks());

constexpr std::array<std::uint8_t, 128> powerOnRegisters() {
  std::array<std::uint8_t, 128> r{};
  r[dspreg::kFlg] = 0xE0;
  return r;
}

}  // namespace

template <auto J, bool Whole>
KANTELO_DSP_STEP void Dsp::perform() {
  constexpr int v = J.voice;
  if constexpr (J.task == V1)
    voice1<v, Whole>();
  else if constexpr (J.task == V2)
    voice2<v, Whole>();
  else if constexpr (J.task == V3)
    voice3a<v, Whole>(), voice3b<v, Whole>(), voice3c<v, Whole>();
  else if constexpr (J.task == V3a)
    voice3a<v, Whole>();
  else if constexpr (J.task == V3b)
    voice3b<v, Whole>();
  else if constexpr (J.task == V3c)
    voice3c<v, Whole>();
  else if constexpr (J.task == V4)
    voice4<v, Whole>();
  else if constexpr (J.task == V5)
    voice5<v, Whole>();
  else if constexpr (J.task == V6)
    voice6<v, Whole>();
  else if constexpr (J.task == V7)
    voice7<v, Whole>();
  else if constexpr (J.task == V8)
    voice8<v, Whole>();
  else if constexpr (J.task == V9)
    voice9<v, Whole>();
  else if constexpr (J.task == Echo22)
    echo22<Whole>();
  else if constexpr (J.task == Echo23)
    echo23();
  else if constexpr (J.task == Echo24)
    echo24();
  else if constexpr (J.task == Echo25)
    echo25();
  else if constexpr (J.task == Echo26)
    echo26();
  else if constexpr (J.task == Echo27)
    echo27();
  else if constexpr (J.task == Echo28)
    echo28();
  else if constexpr (J.task == Echo29)
    echo29();
  else if constexpr (J.task == Echo30)
    echo30();
  else if constexpr (J.task == Misc27)
    misc27();
  else if constexpr (J.task == Misc28)
    misc28();
  else if constexpr (J.task == Misc29)
    misc29();
  else if constexpr (J.task == Misc30)
    misc30();
}

template <int Clock, std::size_t... Job>
KANTELO_DSP_STEP void Dsp::stepJobs(std::index_sequence<Job...>) {
  (perform<kSchedule[Clock].jobs[Job], false>(), ...);
}

template <int Clock>
KANTELO_DSP_STEP void Dsp::step() {
  stepJobs<Clock>(std::make_index_sequence<kSchedule[Clock].count>{});
}

Dsp::Dsp(std::uint8_t* audioRam) : ram(audioRam), regs(powerOnRegisters()), firing(firingRates()[0]) {}

Dsp::Dsp(const Dsp& other, std::uint8_t* audioRam) : Dsp(other) {
  ram = audioRam;
}

void Dsp::reset() {
  load(powerOnRegisters());
}

void Dsp::load(const std::array<std::uint8_t, 128>& registerImage) {
  Dsp fresh(ram);  // every internal field at its initial value
  fresh.out = out;
  fresh.outCapacity = outCapacity;
  fresh.outCount = outCount;
  fresh.outputMute = outputMute;
  fresh.soundless = soundless;
  fresh.stemOut = stemOut;
  fresh.regs = registerImage;
  fresh.newKon = registerImage[dspreg::kKon];
  fresh.endxBuf = registerImage[dspreg::kEndx];
  fresh.tDir = registerImage[dspreg::kDir];
  fresh.tEsa = registerImage[dspreg::kEsa];
  fresh.firBeyondTap0 = fresh.anyFirBeyondTap0();
  *this = fresh;
}

void Dsp::write(std::uint8_t address, std::uint8_t value) {
  if (address >= 0x80) return;
  regs[address] = value;
  switch (address & 0x0F) {
    case dspreg::kEnvx:
      envxBuf = value;
      break;
    case dspreg::kOutx:
      outxBuf = value;
      break;
    case dspreg::kFir:
      firBeyondTap0 = anyFirBeyondTap0();
      break;
    case 0x0C:
      if (address == dspreg::kKon) newKon = value;
      if (address == dspreg::kEndx) {  // any write clears it
        endxBuf = 0;
        regs[dspreg::kEndx] = 0;
      }
      break;
    default:
      break;
  }
}

template <std::size_t... Job>
KANTELO_DSP_STEP void Dsp::wholeSample(std::index_sequence<Job...>) {
  (perform<kSampleOrder[Job], true>(), ...);
}

// The schedule from the current phase for clocks clocks (at least 1), entering it at that clock
// and leaving after the last one, with no call per clock.
void Dsp::runClocks(int clocks) {
  const int from = phase;
  phase = (from + clocks) & 31;
#define KANTELO_DSP_CLOCK(n) \
  case n:                    \
    step<n>();               \
    if (--clocks == 0) return;
#define KANTELO_DSP_CLOCK_ON(n) KANTELO_DSP_CLOCK(n) [[fallthrough]];
  switch (from) {
    for (;;) {
      // clang-format off
      KANTELO_DSP_CLOCK_ON(0) KANTELO_DSP_CLOCK_ON(1) KANTELO_DSP_CLOCK_ON(2) KANTELO_DSP_CLOCK_ON(3)
      KANTELO_DSP_CLOCK_ON(4) KANTELO_DSP_CLOCK_ON(5) KANTELO_DSP_CLOCK_ON(6) KANTELO_DSP_CLOCK_ON(7)
      KANTELO_DSP_CLOCK_ON(8) KANTELO_DSP_CLOCK_ON(9) KANTELO_DSP_CLOCK_ON(10) KANTELO_DSP_CLOCK_ON(11)
      KANTELO_DSP_CLOCK_ON(12) KANTELO_DSP_CLOCK_ON(13) KANTELO_DSP_CLOCK_ON(14) KANTELO_DSP_CLOCK_ON(15)
      KANTELO_DSP_CLOCK_ON(16) KANTELO_DSP_CLOCK_ON(17) KANTELO_DSP_CLOCK_ON(18) KANTELO_DSP_CLOCK_ON(19)
      KANTELO_DSP_CLOCK_ON(20) KANTELO_DSP_CLOCK_ON(21) KANTELO_DSP_CLOCK_ON(22) KANTELO_DSP_CLOCK_ON(23)
      KANTELO_DSP_CLOCK_ON(24) KANTELO_DSP_CLOCK_ON(25) KANTELO_DSP_CLOCK_ON(26) KANTELO_DSP_CLOCK_ON(27)
      KANTELO_DSP_CLOCK_ON(28) KANTELO_DSP_CLOCK_ON(29) KANTELO_DSP_CLOCK_ON(30) KANTELO_DSP_CLOCK(31)
      // clang-format on
    }
  }
#undef KANTELO_DSP_CLOCK_ON
#undef KANTELO_DSP_CLOCK
}

// Whole samples from clock 0 take the fast path, as one straight line. Register accesses split
// samples at any clock: a run from there finishes that sample on the reference path, clock by
// clock, before whole samples go on.
void Dsp::run(int clocks) {
  if (clocks <= 0) return;
  if (soundless) [[unlikely]] {
    phase = (phase + clocks) & 31;
    return;
  }
  if (phase != 0) {
    const int rest = std::min(clocks, kClocksPerSample - phase);
    runClocks(rest);
    clocks -= rest;
  }
  if (phase == 0)
    for (; clocks >= kClocksPerSample; clocks -= kClocksPerSample)
      wholeSample(std::make_index_sequence<kSampleOrder.size()>{});
  if (clocks > 0) runClocks(clocks);
}

bool Dsp::anyFirBeyondTap0() const {
  int taps = 0;
  for (int tap = 1; tap < 8; ++tap) taps |= regs[tap * 0x10 + dspreg::kFir];
  return taps != 0;
}

void Dsp::setOutput(std::int16_t* frames, std::size_t capacity) {
  out = frames;
  outCapacity = frames ? capacity : 0;
  outCount = 0;
}

KANTELO_DSP_STEP void Dsp::emitSample(int left, int right) {
  const auto l = static_cast<std::int16_t>(left), r = static_cast<std::int16_t>(right);
  if (outCount < outCapacity) {
    out[outCount * 2] = l;
    out[outCount * 2 + 1] = r;
    ++outCount;
  }
}

}  // namespace kantelo::emu
