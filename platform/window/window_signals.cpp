#include "window_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "machine/break_signal.h"
#include "machine/time_scale.h"
#include "system/posix_support.h"

namespace pc {

namespace {

volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t interruptTyped = 0;  // SIGINT from a terminal's Ctrl-C
volatile std::sig_atomic_t breakShown = 0;
constexpr int EndingMilliseconds = 1000;  // the orderly ending's time, after a signal
constexpr std::array<int, 5> Taken{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
std::array<struct sigaction, Taken.size()> previous{};
bool installed = false;
// A pipe to itself: the handler writes a byte so that a wait in poll() ends.
std::array<int, 2> wakePipe{-1, -1};

void Wake() {
  const int saved = errno;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    // A full pipe is awake already: a byte it does not take is not missed.
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
  }
  errno = saved;
}

// What Ctrl-Break ends with when the orderly ending is stuck.
[[noreturn]] void EndBrokenOff() {
  if (breakShown == 0) {
    const bool shown = TerminalShowedInterrupt();
    WriteAll(STDOUT_FILENO, shown ? "\n" : "^C\n", shown ? 1 : 3,
             ScaledMilliseconds(EndingMilliseconds));
  }
  _exit(255);
}

[[noreturn]] void EndTerminated() { EndBySignal(terminationSignal); }

void OnInterrupt(int /*signal*/, siginfo_t *info, void * /*context*/) {
  // The kernel sends it for a key typed at the terminal; kill() sends SI_USER.
  interruptTyped = info != nullptr && info->si_code == SI_KERNEL ? 1 : 0;
  SignalCtrlBreak();
  Wake();
  EndWithin(ScaledMilliseconds(EndingMilliseconds), EndBrokenOff);
}

void OnTermination(int signal) {
  if (terminationSignal == 0) {
    terminationSignal = signal;
  }
  Wake();
  EndWithin(ScaledMilliseconds(EndingMilliseconds), EndTerminated);
}

}  // namespace

void InstallWindowSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe = {-1, -1};  // waits then look at the flags now and then instead
  }
  for (std::size_t i = 0; i < Taken.size(); ++i) {
    sigaction(Taken[i], nullptr, &previous[i]);
  }
  installed = true;
  struct sigaction interrupt {};
  interrupt.sa_sigaction = OnInterrupt;
  interrupt.sa_flags = SA_SIGINFO;
  sigemptyset(&interrupt.sa_mask);
  TakeOverSignal(SIGINT, interrupt);
  struct sigaction termination {};
  termination.sa_handler = OnTermination;
  sigemptyset(&termination.sa_mask);
  TakeOverSignal(SIGTERM, termination);
  TakeOverSignal(SIGHUP, termination);
  // A notice nobody reads is lost, and the run's own exit code stands; a
  // screenshot past the file size limit is a write that fails, and says so.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TakeOverSignal(SIGPIPE, ignore);
  TakeOverSignal(SIGXFSZ, ignore);
}

void RemoveWindowSignalHandlers() {
  if (!installed) {
    return;
  }
  installed = false;
  for (std::size_t i = 0; i < Taken.size(); ++i) {
    sigaction(Taken[i], &previous[i], nullptr);
  }
  if (terminationSignal != 0) {
    EndBySignal(terminationSignal);  // it came while the window was tried
  }
}

void NoteBreakShown() { breakShown = 1; }

bool TerminalShowedInterrupt() {
  termios modes{};
  return interruptTyped != 0 && isatty(STDOUT_FILENO) != 0 &&
         tcgetattr(STDOUT_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) != 0 &&
         (modes.c_lflag & ECHOCTL) != 0;
}

int PendingTermination() { return terminationSignal; }

int SignalWakeFd() { return wakePipe[0]; }

void ClearSignalWakes() {
  if (wakePipe[0] < 0) {
    return;
  }
  std::array<char, 64> bytes{};
  while (read(wakePipe[0], bytes.data(), bytes.size()) > 0) {
  }
}

}  // namespace pc
