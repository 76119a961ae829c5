#include "system/visible_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(VisibleText, ShowsControlsEscapedAndKeepsPrintableText) {
  const struct {
    std::string From;
    std::string Shown;
  } cases[] = {
      {":99", ":99"},
      {"caf\xc3\xa9 \xe2\x96\x84 \xf0\x9f\x8c\x8b", "caf\xc3\xa9 \xe2\x96\x84 \xf0\x9f\x8c\x8b"},
      {"\x1b]0;PWNED\a\x1b[31m:99", "\\x1b]0;PWNED\\x07\\x1b[31m:99"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n\x7f", "tab\\x09here\\x0d\\x0a\\x7f"},
      {"\xc2\x9bm", "\\u009bm"},            // CSI as a C1 control in UTF-8
      {"\x9bm", "\\x9bm"},                  // and as a lone byte
      {"\xc3", "\\xc3"},                    // cut off
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
  };
  for (const auto &c : cases) {
    EXPECT_EQ(pc::VisibleText(c.From, true), c.Shown) << c.Shown;
  }
}

// Where text is not shown as UTF-8, a byte from 0x80 up may be a control of
// the terminal's (0x9B is CSI), even inside a UTF-8 character: all are escaped.
TEST(VisibleText, EscapesEveryEightBitByteWhereTextIsNotUtf8) {
  EXPECT_EQ(pc::VisibleText("caf\xc3\xa9 \xe2\x80\x9b"
                            "2J",
                            false),
            "caf\\xc3\\xa9 \\xe2\\x80\\x9b2J");
  EXPECT_EQ(pc::VisibleText("plain text", false), "plain text");
}

// The environment decides how text is shown: escaped to ASCII where it names
// a locale without UTF-8, as the UTF-8 it is where it names UTF-8 or none.
TEST(VisibleText, FollowsTheLocaleTheEnvironmentNames) {
  struct Saved {
    const char *Name;
    std::string Value;
    bool Set;
  };
  std::vector<Saved> saved;
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *value = std::getenv(name);
    saved.push_back({name, value != nullptr ? value : "", value != nullptr});
    unsetenv(name);
  }
  const std::string text = "caf\xc3\xa9";
  EXPECT_EQ(pc::VisibleText(text), text);
  setenv("LANG", "C", 1);
  EXPECT_EQ(pc::VisibleText(text), "caf\\xc3\\xa9");
  setenv("LC_ALL", "en_GB.utf8", 1);
  EXPECT_EQ(pc::VisibleText(text), text);
  for (const Saved &each : saved) {
    if (each.Set) {
      setenv(each.Name, each.Value.c_str(), 1);
    } else {
      unsetenv(each.Name);
    }
  }
}

}  // namespace
