/*
 * Runs whole scripts against a fake port and compares the port log, the result and what is left
 * selected in the script box. A script line holds a command letter, a port digit, a colon and two
 * value characters, and START closes the script. W writes, while R, P and Q read a port until it
 * shows the awaited value. The fake clock moves on by itself, so a wait that is never met ends
 * without real time passing.
 */
#include "tools/port_script.h"

#include <gtest/gtest.h>

#include "support/fake_port.h"

namespace kantelo {
namespace {

class FakeScriptBox final : public ScriptBox {
 public:
  explicit FakeScriptBox(std::string text) : text_(std::move(text)) {}
  std::string text() const override { return text_; }
  void select(int start, int length) override {
    start_ = start;
    length_ = length;
  }
  // Without a callback the box never asks to cancel, so a wait in the case table can end only by
  // its value or by the time bound.
  bool cancelRequested() override { return cancel && cancel(); }

  // "<untouched>", "<caret at end>", or the selected characters.
  std::string selection() const {
    // start_ stays at -1 until the first select, which tells a run that left the box alone from
    // one that selected at 0.
    if (start_ < 0) return "<untouched>";
    if (start_ == static_cast<int>(text_.size()) && length_ == 0) return "<caret at end>";
    // substr throws std::out_of_range for a start beyond the text, so such a selection is reported
    // as empty.
    if (start_ >= static_cast<int>(text_.size())) return "";
    return text_.substr(static_cast<std::size_t>(start_), static_cast<std::size_t>(length_));
  }

  std::function<bool()> cancel;

 private:
  std::string text_;
  int start_ = -1;
  int length_ = 0;
};

struct ScriptCase {
  const char* name;
  std::string text;
  std::function<void(FakePort&)> setUp;
  std::string traffic;
  ScriptResult result;
  std::string selection;
};

const auto kNoSetUp = [](FakePort&) {};

TEST(PortScript, Cases) {
  // With its CR LF a full line takes 7 characters, so lines start at 0, 7, 14 and so on. In the
  // last case "xxx" takes only 5, which puts the closing START at 19, off that grid.
  const ScriptCase cases[] = {
      {"two writes", "W1:01\r\nW0:CC\r\nSTART", kNoSetUp, "W1:01\nW0:CC\n", ScriptResult::Completed,
       "<caret at end>"},
      {"a short line is rejected before anything is sent", "W1:01\r\nW0:5\r\nW0:CC\r\nSTART", kNoSetUp, "",
       ScriptResult::Rejected, "<caret at end>"},
      {"R waits, P waits for the same value on its port, Q waits again", "R0:AA\r\nP1:zz\r\nQ-:--\r\nSTART",
       [](FakePort& p) {
         // Queued reads come first, then the fixed level: port 0 gives 00, BB and AA, which ends
         // R0:AA. P1:zz ignores its own value and waits for AA on port 1; Q then reads port 1 once
         // more.
         p.queueReads(0, {0x00, 0xBB});
         p.setLevel(0, 0xAA);
         p.queueReads(1, {0x00});
         p.setLevel(1, 0xAA);
       },
       "R0=00\nR0=BB\nR0=AA\nR1=00\nR1=AA\nR1=AA\n", ScriptResult::Completed, "<caret at end>"},
      {"Q before any other line waits for port 0 to read 0", "Q-:--\r\nSTART", kNoSetUp, "R0=00\n",
       ScriptResult::Completed, "<caret at end>"},
      {"a lower-case letter is no command; value digits take either case", "w0:cc\r\nW0:cc\r\nSTART",
       kNoSetUp, "W0:CC\n", ScriptResult::Completed, "<caret at end>"},
      {"a port that is no digit stops the run on its line", "W1:01\r\nWx:10\r\nW0:CC\r\nSTART", kNoSetUp,
       "W1:01\n", ScriptResult::Failed, "Wx:10\r\n"},
      {"a value that is no hex number stops the run", "W1:01\r\nR0:G1\r\nSTART", kNoSetUp, "W1:01\n",
       ScriptResult::Failed, "R0:G1\r\n"},
      {"port digits above 3 go to the library as they are", "W9:01\r\nSTART", kNoSetUp, "W9:01\n",
       ScriptResult::Completed, "<caret at end>"},
      {"START alone sends nothing", "START", kNoSetUp, "", ScriptResult::Completed, "<caret at end>"},
      {"STARTED does not run", "W0:01\r\nSTARTED", kNoSetUp, "", ScriptResult::NotRun, "<untouched>"},
      {"START with a line break after it does not run", "W0:01\r\nSTART\r\n", kNoSetUp, "",
       ScriptResult::NotRun, "<untouched>"},
      {"lines after an inner START escape the check; it runs as an S line",
       "W0:01\r\nSTART\r\nW1:02\r\nSTART", kNoSetUp, "W0:01\nW1:02\n", ScriptResult::Completed,
       "<caret at end>"},
      {"a final marker off the line grid runs past the end until the position overflows",
       "W0:01\r\nSTART\r\nxxx\r\nSTART", kNoSetUp, "W0:01\n", ScriptResult::Failed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePort port;
    c.setUp(port);
    FakeClock clock(0.0, 0.001);
    // A new runner for each case carries over no earlier wait. The case that starts with Q needs
    // this, as it expects port 0 and value 0.
    PortScriptRunner runner(port, clock);
    FakeScriptBox box(c.text);
    EXPECT_EQ(runner.run(box), c.result);
    EXPECT_EQ(describe(port.calls()), c.traffic);
    EXPECT_EQ(box.selection(), c.selection);
  }
}

TEST(PortScript, AWaitEndsAfterItsBoundLikeAFailure) {
  FakePort port;  // port 0 reads 0 for ever
  FakeClock clock(0.0, 0.01);
  PortScriptRunner runner(port, clock);
  FakeScriptBox box("W1:01\r\nR0:AA\r\nW2:02\r\nSTART");
  EXPECT_EQ(runner.run(box), ScriptResult::Failed);
  EXPECT_EQ(box.selection(), "R0:AA\r\n");
  // The one write is W1:01, sent before the wait. W2:02 must not go out after a wait that failed.
  EXPECT_EQ(port.count(PortFn::Write), 1u);
  EXPECT_GE(clock.now(), PortScriptRunner::kWaitSeconds);
  EXPECT_LT(clock.now(), PortScriptRunner::kWaitSeconds + 1);
}

TEST(PortScript, EscAbandonsAWait) {
  FakePort port;
  FakeClock clock(0.0, 0.01);
  PortScriptRunner runner(port, clock);
  FakeScriptBox box("R0:AA\r\nW2:02\r\nSTART");
  int asked = 0;
  // Says yes at the third request. The count of exactly 3 below shows that the wait asks no more
  // once it is told to end.
  box.cancel = [&] { return ++asked == 3; };
  EXPECT_EQ(runner.run(box), ScriptResult::Failed);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(box.selection(), "R0:AA\r\n");
  EXPECT_EQ(port.count(PortFn::Write), 0u);
  EXPECT_LT(clock.now(), 1.0);  // asked about every 50 ms, so it ended well before the bound
}

}  // namespace
}  // namespace kantelo
