#include "window_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "pc_model.h"

namespace pc {

namespace {

volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t interruptTyped = 0;  // SIGINT from a terminal's Ctrl-C
// A pipe to itself: the handler writes a byte so that a wait in poll() ends.
std::array<int, 2> wakePipe{-1, -1};

void Wake() {
  const int saved = errno;
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    static_cast<void>(write(wakePipe[1], &byte, 1));  // a full pipe is awake already
  }
  errno = saved;
}

void OnInterrupt(int /*signal*/, siginfo_t *info, void * /*context*/) {
  // The kernel sends it for a key typed at the terminal; kill() sends SI_USER.
  interruptTyped = info != nullptr && info->si_code == SI_KERNEL ? 1 : 0;
  SignalCtrlBreak();
  Wake();
}

void OnTermination(int signal) {
  terminationSignal = signal;
  Wake();
}

void TakeOver(int signal, struct sigaction &action) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    return;  // ignored by whoever started us: it stays ignored
  }
  sigemptyset(&action.sa_mask);
  action.sa_flags |= SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallWindowSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe = {-1, -1};  // waits then look at the flags now and then instead
  }
  struct sigaction interrupt {};
  interrupt.sa_sigaction = OnInterrupt;
  interrupt.sa_flags = SA_SIGINFO;
  TakeOver(SIGINT, interrupt);
  struct sigaction termination {};
  termination.sa_handler = OnTermination;
  TakeOver(SIGTERM, termination);
  TakeOver(SIGHUP, termination);
}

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

void DieOfSignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);  // in case the default action did not end us
}

}  // namespace pc
