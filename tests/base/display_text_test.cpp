#include "base/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kantelo {
namespace {

// What a terminal is shown and what JSON carries, for the controls a song's tags or an archive's
// names can hold and for the ways bytes fail to be UTF-8.
TEST(DisplayText, ControlsAndStrayBytesAreEscapedAndTheRestKept) {
  struct Case {
    std::string text, terminal;
    bool utf8;
    std::string escaped;  // for JSON when not UTF-8
  };
  const Case cases[] = {
      {"Plain title", "Plain title", true, ""},
      {"Caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5", true, ""},
      {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07", true, ""},  // retitles a terminal
      {"a\rb\nc\td", "a\\x0Db\\x0Ac\\x09d", true, ""},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F", true, ""},
      {"C1 \xC2\x9B"
       "31m \xC2\x85",
       "C1 \\xC2\\x9B31m \\xC2\\x85", true, ""},               // CSI and NEL as C1
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp", true, ""},              // the first after C1
      {"caf\xE9.spc", "caf\\xE9.spc", false, "caf\\xE9.spc"},  // Latin-1 name
      {"raw \x9B"
       "2J",
       "raw \\x9B2J", false, "raw \\x9B2J"},  // an 8-bit CSI
      {"back\\slash \xFF", "back\\slash \\xFF", false, "back\\\\slash \\xFF"},
      {"cut \xE2\x99", "cut \\xE2\\x99", false, "cut \\xE2\\x99"},
      {"overlong \xC0\xAF \xE0\x80\xAF", "overlong \\xC0\\xAF \\xE0\\x80\\xAF", false,
       "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80", false, "surrogate \\xED\\xA0\\x80"},
      {"past max \xF4\x90\x80\x80", "past max \\xF4\\x90\\x80\\x80", false, "past max \\xF4\\x90\\x80\\x80"},
      {std::string("nul\0byte", 8), "nul\\x00byte", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    EXPECT_EQ(terminalText(c.text), c.terminal);
    EXPECT_EQ(isUtf8(c.text), c.utf8);
    if (!c.utf8) {
      EXPECT_EQ(escapedBytes(c.text), c.escaped);
      EXPECT_TRUE(isUtf8(escapedBytes(c.text)));
    }
  }
}

}  // namespace
}  // namespace kantelo
