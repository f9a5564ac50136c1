/*
 * Checks the two port tools on a fake port that logs its traffic: the step that reads ports 0 to
 * 3, and the filter for keys typed in a poke box. Both tests compare the log as text, so the order
 * and number of port calls count as well as the values.
 */
#include "tools/port_monitor.h"

#include <gtest/gtest.h>

#include "support/fake_port.h"

namespace kantelo {
namespace {

TEST(PortMonitor, ReadsPortsInOrderShowsHexAndCountsFour) {
  FakePort port;
  const int levels[] = {0, 15, 255, 0xAA};
  for (int i = 0; i < 4; ++i) port.setLevel(i, levels[i]);
  // Starts at 10, so that 14 at the end shows the step adds to the counter and does not set it.
  std::int32_t counter = 10;
  std::vector<std::string> shown;
  monitorStep(port, counter, [&](int p, const std::string& text) {
    // Each box is set right after its own read.
    EXPECT_EQ(port.calls().size(), static_cast<std::size_t>(p + 1));
    shown.push_back(std::to_string(p) + "=" + text);
  });
  EXPECT_EQ(describe(port.calls()), "R0=00\nR1=0F\nR2=FF\nR3=AA\n");
  EXPECT_EQ(shown, (std::vector<std::string>{"0=0", "1=F", "2=FF", "3=AA"}));
  EXPECT_EQ(counter, 14);
}

struct KeyCase {
  int index;
  std::string text;  // the box's text before the key
  int k;
  // 0 means the key is swallowed. A lower-case hex letter comes back as its capital, so 'a' gives
  // 'A'.
  int passed;          // what the box sees
  // Enter (13) writes only one or two hex digits, padded to two: "7" goes out as 07. With "", "G",
  // " 5" or "100" nothing is sent, yet the key itself still passes.
  std::string writes;  // port traffic
};

TEST(PortMonitor, PokeKeyFilter) {
  const KeyCase cases[] = {
      {0, "", 'a', 'A', ""},        {0, "", 'f', 'F', ""},        {0, "", 'g', 0, ""},
      {0, "", ' ', 0, ""},          {0, "", '-', 0, ""},          {0, "", 'G', 0, ""},
      {0, "", 'A', 'A', ""},        {0, "", 'F', 'F', ""},        {0, "", '0', '0', ""},
      {0, "", '9', '9', ""},        {0, "4", 8, 8, ""},           {0, "", 22, 0, ""},
      {1, "", 13, 13, ""},          {2, "0F", 13, 13, "W2:0F\n"}, {0, "7", 13, 13, "W0:07\n"},
      {3, "FF", 13, 13, "W3:FF\n"}, {1, "f", 13, 13, "W1:0F\n"},  // a paste bypasses the filter
      {1, "G", 13, 13, ""},         {1, " 5", 13, 13, ""},        {1, "100", 13, 13, ""},
  };
  for (const auto& c : cases) {
    FakePort port;
    EXPECT_EQ(pokeKeyFilter(port, c.index, c.text, c.k), c.passed)
        << "key " << c.k << " text '" << c.text << "'";
    EXPECT_EQ(describe(port.calls()), c.writes) << "key " << c.k << " text '" << c.text << "'";
  }
}

}  // namespace
}  // namespace kantelo
