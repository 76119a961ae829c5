// The terminal screen opens only on a terminal, and says which of standard
// input and output is not one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "recorded_keys.h"
#include "terminal_opening.h"

namespace {

struct Case {
  bool InputIsTerminal;
  bool OutputIsTerminal;
  const char *Reason;
};

// OpenTerminalScreen's answer with standard input and output each a
// pseudo-terminal or /dev/null, both put back before anything is printed.
std::string ReasonWith(const Case &c) {
  int keyboard = -1;
  int terminal = -1;
  EXPECT_EQ(openpty(&keyboard, &terminal, nullptr, nullptr, nullptr), 0);
  const int nothing = open("/dev/null", O_RDWR);
  const int savedInput = dup(STDIN_FILENO);
  const int savedOutput = dup(STDOUT_FILENO);
  dup2(c.InputIsTerminal ? terminal : nothing, STDIN_FILENO);
  dup2(c.OutputIsTerminal ? terminal : nothing, STDOUT_FILENO);
  std::string reason;
  RecordedKeys keys;
  const std::unique_ptr<pc::Screen> screen =
      pc::OpenTerminalScreen(pc::ScreenOptions{}, keys, reason);
  dup2(savedInput, STDIN_FILENO);
  dup2(savedOutput, STDOUT_FILENO);
  for (const int fd : {savedInput, savedOutput, nothing, keyboard, terminal}) {
    close(fd);
  }
  EXPECT_EQ(screen, nullptr);
  return reason;
}

TEST(TerminalOpening, SaysWhichOfInputAndOutputIsNotATerminal) {
  const Case cases[] = {
      {false, true, "standard input is not a terminal"},
      {true, false, "standard output is not a terminal"},
      {false, false, "standard input and output are not a terminal"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ReasonWith(c), c.Reason);
  }
}

}  // namespace
