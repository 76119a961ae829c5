#include "terminal_session.h"
#include "terminal_signals.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>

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

}  // namespace
