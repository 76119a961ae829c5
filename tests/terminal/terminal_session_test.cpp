#include "terminal_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>
#include <thread>

#include "terminal_output.h"
#include "terminal_signals.h"

namespace {

// Whether the default action of a signal ends the process: a child raises
// it with nothing caught, blocked or ignored.
bool DefaultActionEnds(int number) {
  const pid_t child = fork();
  if (child == 0) {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(number, &defaults, nullptr);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    raise(number);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == number;
}

// The restore answers every signal that would otherwise end the run with the
// terminal left raw: all of those whose default action ends the process,
// but SIGINT (Ctrl-Break) and the two that cannot be caught.
TEST(TerminalSession, AnswersEverySignalThatEndsTheProcess) {
  std::set<int> ending;
  for (int number = 1; number <= SIGRTMAX; ++number) {
    if (number == SIGKILL || number == SIGSTOP || number == SIGINT ||
        (number > SIGSYS && number < SIGRTMIN)) {
      continue;  // the C library's own real-time signals are not ours to take
    }
    if (DefaultActionEnds(number)) {
      ending.insert(number);
    }
  }
  std::set<int> answered;
  for (int i = 0; i < pc::FatalSignalCount(); ++i) {
    answered.insert(pc::FatalSignal(i));
  }
  EXPECT_EQ(answered, ending);
}

// A write of the run's own into a pipe that nobody reads any more fails
// (EPIPE) and the run goes on to its own end; SIGPIPE sent by another process
// ends it (see the end-to-end cases).
TEST(TerminalSession, OwnWriteToAClosedPipeIsNoDeath) {
  const pid_t child = fork();
  if (child == 0) {
    int terminal = -1;
    int other = -1;
    if (openpty(&other, &terminal, nullptr, nullptr, nullptr) != 0) {
      _exit(2);
    }
    std::string reason;
    if (!pc::TakeTerminal(terminal, terminal, false, reason)) {
      _exit(3);
    }
    int ends[2];
    if (pipe(ends) != 0) {
      _exit(4);
    }
    close(ends[0]);
    const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
    pc::GiveBackTerminal();
    _exit(failed ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What the terminal is sent when the picture's screen is left after a frame
// (size bytes of it) was handed over on a link that holds a page, the rest
// of the frame then dropped: in a child whose input is a pty, its output a
// pipe, read from then on.
std::string SentLeavingAfter(std::size_t size) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    int other = -1;
    int terminal = -1;
    int link[2];
    if (openpty(&other, &terminal, nullptr, nullptr, nullptr) != 0 || pipe(link) != 0 ||
        fcntl(link[1], F_SETPIPE_SZ, 4096) < 0 || fcntl(link[1], F_SETFL, O_NONBLOCK) != 0) {
      _exit(2);
    }
    std::string reason;
    if (!pc::TakeTerminal(terminal, link[1], false, reason)) {
      _exit(3);
    }
    pc::SetPictureSequences("<enter>", "<leave>");
    pc::EnterPictureScreen();
    pc::TerminalOutput output(link[1]);
    std::string frame = "\x1b[?2026h" + std::string(size, '#') + "\x1b[?2026l";
    output.Send(frame);
    output.Drop();  // as the screen does before it leaves
    // Read only from now on, so that the link is full when the frame is
    // cut off.
    std::string sent;
    std::thread reader([&] {
      char buffer[4096];
      for (ssize_t count; (count = read(link[0], buffer, sizeof buffer)) > 0;) {
        sent.append(buffer, static_cast<std::size_t>(count));
      }
    });
    pc::LeavePictureScreen();
    pc::GiveBackTerminal();
    close(link[1]);
    reader.join();
    const std::size_t end = sent.find_last_of('#');
    const std::string after = end == std::string::npos ? sent : sent.substr(end + 1);
    _exit(write(report[1], after.data(), after.size()) == static_cast<ssize_t>(after.size()) ? 0
                                                                                             : 4);
  }
  close(report[1]);
  std::string after;
  char buffer[4096];
  for (ssize_t count; (count = read(report[0], buffer, sizeof buffer)) > 0;) {
    after.append(buffer, static_cast<std::size_t>(count));
  }
  close(report[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
  return after;
}

// A frame cut off on its way leaves the terminal inside a sequence (an
// image's, a synchronised update): the picture's screen is left only after
// CAN, ST and the update's end. A frame written whole needs none of them.
TEST(TerminalSession, AFrameCutOffIsEndedBeforeThePictureScreenIsLeft) {
  const struct {
    const char *Name;
    std::size_t Size;
    std::string After;
  } cases[] = {
      {"cut off", 100000, "\x18\x1b\\\x1b[?2026l<leave>\x1b[?2004l"},
      {"whole", 100, "\x1b[?2026l<leave>\x1b[?2004l"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SentLeavingAfter(c.Size), c.After);
  }
}

}  // namespace
