#include "window_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "pc_model.h"
#include "posix_support.h"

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

}  // namespace

void InstallWindowSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe = {-1, -1};  // waits then look at the flags now and then instead
  }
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

}  // namespace pc
