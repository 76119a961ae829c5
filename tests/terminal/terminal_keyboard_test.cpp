#include "terminal_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "key_decoder.h"
#include "recorded_keys.h"

namespace {

struct Case {
  const char *Name;
  std::string Typed;
  pc::KeyStroke Key;  // the keystroke one take gives
  std::string Left;   // what stays for whoever reads next
};

// One keystroke is taken, every byte of it however long, and of the terminal's
// answers and reports before it; what was typed after it stays.
TEST(TerminalKeyboard, TakesOneKeystrokeWholeAndNothingAfterIt) {
  const pc::KeyStroke x{'x', 0x2D};
  const Case cases[] = {
      {"typed ahead", "xyz", x, "yz"},
      {"a 100-byte sequence", "\x1b[" + std::string(97, '1') + "~xyz", pc::UnknownKey, "xyz"},
      {"a long answer, then a key", "\x1b]11;" + std::string(300, 'A') + "\x07xyz", x, "yz"},
      {"a mouse report, then a key", "\x1b[M !!xyz", x, "yz"},
      {"a long paste", "\x1b[200~" + std::string(5000, 'p') + "\x1b[201~xyz", pc::UnknownKey,
       "xyz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    RecordedKeys keys;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], c.Typed.data(), c.Typed.size()), static_cast<ssize_t>(c.Typed.size()));
    pc::TerminalKeyboard keyboard(ends[0], keys);
    EXPECT_TRUE(keyboard.TakeKeystroke());
    ASSERT_EQ(keys.Keys.size(), 1U);
    EXPECT_EQ(keys.Keys[0].Character, c.Key.Character);
    EXPECT_EQ(keys.Keys[0].Scan, c.Key.Scan);
    EXPECT_FALSE(keyboard.Buffered());
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::string left(c.Typed.size(), '\0');
    const ssize_t count = read(ends[0], left.data(), left.size());
    left.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_EQ(left, c.Left);
    close(ends[0]);
    close(ends[1]);
  }
}

}  // namespace
