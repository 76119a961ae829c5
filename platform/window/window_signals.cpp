#include "window_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "pc_model.h"

namespace pc {

namespace {

volatile std::sig_atomic_t terminationSignal = 0;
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

void OnInterrupt(int /*signal*/) {
  SignalCtrlBreak();
  Wake();
}

void OnTermination(int signal) {
  terminationSignal = signal;
  Wake();
}

void TakeOver(int signal, void (*handler)(int)) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    return;  // ignored by whoever started us: it stays ignored
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallWindowSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe = {-1, -1};  // waits then look at the flags now and then instead
  }
  TakeOver(SIGINT, OnInterrupt);
  TakeOver(SIGTERM, OnTermination);
  TakeOver(SIGHUP, OnTermination);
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
