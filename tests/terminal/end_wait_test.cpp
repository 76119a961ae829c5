// The end's wait for the answers still owed, and the give-back of the keys
// typed meanwhile: whatever the terminal answers (each kind, 7-bit and 8-bit,
// with ESC, CAN and SUB inside, overlong), among typed keys and pastes before,
// between and after, what the shell finds in the terminal's input afterwards
// is exactly the bytes typed, in order, and nothing of the answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "recorded_keys.h"
#include "shown_bytes.h"
#include "terminal_input.h"
#include "terminal_screen.h"
#include "terminal_session.h"

namespace {

constexpr char Status[] = "\x1b[0n";

// A part of what reaches the program: typed by the user, or the terminal's.
struct Part {
  enum Kind { Typed, Answer, StatusAnswer };
  Kind What;
  std::string Bytes;
};

Part T(std::string bytes) { return Part{Part::Typed, std::move(bytes)}; }
Part A(std::string bytes) { return Part{Part::Answer, std::move(bytes)}; }
Part S() { return Part{Part::StatusAnswer, Status}; }

struct Case {
  const char *Name;
  std::vector<Part> Parts;
};

std::string Paste(const std::string &text) { return "\x1b[200~" + text + "\x1b[201~"; }

std::string Repeated(const std::string &unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += unit;
  }
  return text;
}

// Each ends with a status answer, as each round of questions and each frame
// does: the end waits for it.
const std::vector<Case> &Cases() {
  static const std::vector<Case> cases = {
      {"device attributes", {T("ab"), A("\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"), T("c"), S()}},
      {"the terminal's name", {A("\x1bP>|XTerm(379)\x1b\\"), T("x"), S()}},
      {"a name with an escape inside",
       {T("a"),
        A("\x1bP>|ab\x1b"
          "cd\x1b\\"),
        T("b"), S()}},
      {"a name in 8-bit controls", {A("\x90>|XTerm(379)\x9c"), T("ok"), S()}},
      {"a name in C1 controls written in UTF-8", {A("\xc2\x90>|VTE\xc2\x9c"), T("\xc3\xa9"), S()}},
      {"a capability with a sequence inside",
       {A("\x1bP1+r524742=\x1b[31m\x1b\\"), T("z"), A("\x1bP1+r5463\x1b\\"), S()}},
      {"a name with a command inside", {A("\x1bP>|\rtouch PWNED\r\x1b\\"), S()}},
      // (SUB, Ctrl-Z, never reaches the program through a tty that makes it
      // a signal: see terminal_input_test.cpp for it.)
      {"cancel inside",
       {A("\x1bP>|a\x18"
          "bc\x1b\\"),
        T("q"), A("\x1b]11;x\x18y\x07"), S()}},
      {"an answer with cancel inside", {A("\x1b[?64;1\x18;2c"), T("w"), S()}},
      {"the colour kept", {A("\x1bP1$r0;38:2::1:2:3m\x1b\\"), T("\x1b[A"), S()}},
      {"an overlong string", {A("\x1bP>|" + std::string(3000, 'n') + "\x1b\\"), T("k"), S()}},
      {"an overlong answer", {T("j"), A("\x1b[?" + std::string(500, '6') + "c"), T("k"), S()}},
      {"8-bit answers",
       {A("\x9b?62;4c"), T("e"),
        A("\x9d"
          "11;rgb:0/0/0\x07"),
        S()}},
      {"an 8-bit status answer",
       {T("r"),
        Part{Part::StatusAnswer,
             "\x9b"
             "0n"},
        T("s")}},
      {"pastes among the answers",
       {T("x"), T(Paste("echo pasted\r")), A("\x1b[?1;2c"), T(Paste("more \x1b[A")), S(),
        T("after")}},
      {"keys of every kind", {T("\x1b[A\x1bx\x1b[15~\xc3\xa9\x1bOP\x7f\t"), S(), T("\r")}},
      {"mouse reports", {A("\x1b[<0;10;5M"), A("\x1b[M !!"), T("m"), S()}},
      {"several status answers", {S(), T("1"), S(), T("2"), S()}},
      {"keys after the last answer", {S(), T("echo KEPT\r")}},
      {"an escape typed last", {T("a"), S(), T("\x1b")}},
      {"an escape typed before an answer", {T("\x1b"), S()}},
      {"ten keys, then a hundred after the answer",
       {T("abcdefghij"), S(), T(Repeated("ABCDEFGHIJKLMNOPQRSTUVWXY", 4))}},
      {"a paste of several KB", {T("0123456789"), T(Paste(Repeated("paste ", 500))), S(), T("x")}},
  };
  return cases;
}

std::string Input(const Case &c) {
  std::string input;
  for (const Part &part : c.Parts) {
    input += part.Bytes;
  }
  return input;
}

std::string Typed(const Case &c) {
  std::string typed;
  for (const Part &part : c.Parts) {
    typed += part.What == Part::Typed ? part.Bytes : "";
  }
  return typed;
}

int StatusAnswers(const Case &c) {
  int count = 0;
  for (const Part &part : c.Parts) {
    count += part.What == Part::StatusAnswer ? 1 : 0;
  }
  return count;
}

// Everything waiting in the terminal's input, read without waiting.
std::string Waiting(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string waiting;
  char buffer[8192];
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
    waiting.append(buffer, static_cast<std::size_t>(count));
  }
  return waiting;
}

// Until the terminal's side has count bytes waiting.
bool Arrived(int fd, std::size_t count) {
  for (int tries = 0; tries < 5000; ++tries) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) >= count) {
      return true;
    }
    usleep(1000);
  }
  return false;
}

// In a child whose controlling terminal is a pty (as a shell gives it), with
// the terminal taken as the run takes it: the input written to the pty, the
// answers owed noted, the terminal given back. What the shell would read
// then, written to report.
void RunEndInChild(const std::string &input, int owed, int report) {
  int terminal = -1;
  int program = -1;
  if (openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0 || setsid() < 0 ||
      ioctl(program, TIOCSCTTY, 0) != 0) {
    _exit(2);
  }
  // Raw settings to give back, so that what is put back reads as it is.
  termios raw{};
  tcgetattr(program, &raw);
  cfmakeraw(&raw);
  tcsetattr(program, TCSANOW, &raw);
  std::string reason;
  if (!pc::TakeTerminal(program, program, false, reason)) {
    _exit(3);
  }
  // All of it waiting before the end reads it, so that no pause of the
  // link's splits an item; past what the terminal's input queue holds, the
  // rest comes as it is read.
  if (write(terminal, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      !Arrived(program, std::min<std::size_t>(input.size(), 4095))) {
    _exit(4);
  }
  pc::NoteAnswersOwed(owed);
  pc::GiveBackTerminal();
  const std::string left = Waiting(program);
  if (write(report, left.data(), left.size()) != static_cast<ssize_t>(left.size())) {
    _exit(5);
  }
  _exit(0);
}

std::string EndOf(const std::string &input, int owed) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    RunEndInChild(input, owed, report[1]);
  }
  close(report[1]);
  std::string left;
  char buffer[8192];
  for (ssize_t count; (count = read(report[0], buffer, sizeof buffer)) > 0;) {
    left.append(buffer, static_cast<std::size_t>(count));
  }
  close(report[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child failed: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return left;
}

// The whole run's end, as a shell sees it: the terminal's input afterwards
// holds what was typed, exactly, and nothing the terminal sent.
TEST(EndWait, GivesBackExactlyTheKeysTyped) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Shown(EndOf(Input(c), StatusAnswers(c))), Shown(Typed(c)));
  }
}

// Keys past the bound of what is kept (a terminal's input queue) are dropped
// whole, with everything typed after them: what is given back is all that
// was typed up to a key, in order.
TEST(EndWait, KeysPastTheBoundAreDroppedWholeAndNothingAfterThem) {
  const std::string first = Paste(std::string(3000, 'a'));
  const std::string second = Paste(std::string(2000, 'b'));
  EXPECT_EQ(Shown(EndOf("xy" + first + std::string(Status) + second + "z", 1)),
            Shown("xy" + first));
}

// In a child whose controlling terminal is a pty, a terminal screen on it
// with the terminal taken as the run takes it (raw settings to give back, so
// that what is put back reads as it is). Ends the child on failure.
struct ScreenOnAPty {
  ScreenOnAPty() {
    if (openpty(&Terminal, &Program, nullptr, nullptr, nullptr) != 0 || setsid() < 0 ||
        ioctl(Program, TIOCSCTTY, 0) != 0) {
      _exit(2);
    }
    termios raw{};
    tcgetattr(Program, &raw);
    cfmakeraw(&raw);
    tcsetattr(Program, TCSANOW, &raw);
    const winsize size{24, 80, 0, 0};
    ioctl(Program, TIOCSWINSZ, &size);
    const int output = open(ptsname(Terminal), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    Screen = std::make_unique<pc::TerminalScreen>(pc::ScreenOptions{true}, Keys, Program, output,
                                                  Choice, Terminfo, nullptr);
    std::string reason;
    if (!pc::TakeTerminal(Program, output, false, reason)) {
      _exit(3);
    }
  }

  int Terminal = -1;
  int Program = -1;
  RecordedKeys Keys;
  pc::TerminalChoice Choice;
  pc::TerminfoEntry Terminfo;
  std::unique_ptr<pc::TerminalScreen> Screen;
};

// Runs body in a child of its own (where the pty can become the controlling
// terminal) and gives the code it ends with: body's, or 128 and the signal's
// number if a signal ended it.
int EndOfChild(int (*body)()) {
  const pid_t child = fork();
  if (child == 0) {
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ctrl-C's signal held back (the tty makes it at once) or let through.
void HoldInterrupt(bool held) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &interrupt, nullptr);
}

// A key read just as Ctrl-C comes (the signal on its way, its handler not yet
// run) is the shell's, as everything typed after Ctrl-C: the run has broken
// off and takes no more keys. (The key used to be pressed into the machine's
// keyboard, which the ending run never reads: the shell lost it.)
TEST(EndWait, AKeyReadAsTheRunBreaksOffIsGivenBack) {
  const int code = EndOfChild([] {
    ScreenOnAPty run;
    // Ctrl-C and a key, typed at once: the tty makes the signal, which waits
    // (held back) while the screen reads the key.
    HoldInterrupt(true);
    if (write(run.Terminal,
              "\x03"
              "e",
              2) != 2 ||
        !Arrived(run.Program, 1)) {
      return 4;
    }
    run.Screen->TakeInput();
    const bool pressed = !run.Keys.Keys.empty();
    HoldInterrupt(false);
    run.Screen->Close(0);
    const std::string left = Waiting(run.Program);
    return pressed ? 5 : left == "e" ? 0 : 6;
  });
  EXPECT_EQ(code, 0) << "5: the key went to the machine; 6: the shell lost it";
}

// Ctrl-C flushes the tty's input: an answer whose first bytes were read
// before it loses the rest, and what was read of it is no key. (Its ESC used
// to be decided on with the next byte typed: the shell found Alt-e for e.)
TEST(EndWait, AnAnswerCutOffByTheFlushIsNoKey) {
  const int code = EndOfChild([] {
    ScreenOnAPty run;
    // The answer's ESC read, as the run waits for the rest of it; then the
    // rest, Ctrl-C and keys: the tty throws the rest away and makes the
    // signal, held back until all of it is in.
    if (write(run.Terminal, "\x1b", 1) != 1 || !Arrived(run.Program, 1)) {
      return 4;
    }
    pc::KeyStroke unused{};
    pc::terminal_input::ReadStep(0, true, unused);
    if (!pc::terminal_input::ItemOpen()) {
      return 8;
    }
    HoldInterrupt(true);
    const std::string after =
        "[0n\x03"
        "echo KEPT";
    if (write(run.Terminal, after.data(), after.size()) != static_cast<ssize_t>(after.size()) ||
        !Arrived(run.Program, 9)) {
      return 5;
    }
    HoldInterrupt(false);
    run.Screen->Close(0);
    const std::string left = Waiting(run.Program);
    if (write(STDOUT_FILENO, left.data(), left.size()) < 0) {
      return 6;
    }
    return run.Keys.Keys.empty() && left == "echo KEPT" ? 0 : 7;
  });
  EXPECT_EQ(code, 0) << "7: a key made of the answer's start";
}

}  // namespace
