#include "window_signals.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "pc_model.h"

namespace pc {

namespace {

volatile std::sig_atomic_t terminationSignal = 0;

void OnInterrupt(int /*signal*/) { SignalCtrlBreak(); }

void OnTermination(int signal) { terminationSignal = signal; }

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
  TakeOver(SIGINT, OnInterrupt);
  TakeOver(SIGTERM, OnTermination);
  TakeOver(SIGHUP, OnTermination);
}

int PendingTermination() { return terminationSignal; }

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
