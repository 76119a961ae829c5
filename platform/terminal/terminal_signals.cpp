#include "terminal_signals.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "machine/break_signal.h"
#include "machine/time_scale.h"
#include "output_deadline.h"
#include "system/posix_support.h"
#include "terminal_input.h"

namespace pc {

namespace {

// Everything here is read by signal handlers.
TerminalRestore terminalRestore{};
volatile sig_atomic_t flushedBySignals = 0;
volatile sig_atomic_t handlerEnding = 0;  // a signal handler is ending the run
volatile sig_atomic_t resizeRequested = 0;
// The continue of a stop of our own, which the stop's handler resumes from:
// the continue's handler, run after it, has nothing more to do.
volatile sig_atomic_t ownStopContinued = 0;

// How long the run may take to end after Ctrl-Break, in all.
constexpr int BreakMilliseconds = 1500;

// The signals whose handlers change the terminal or its state: held back in
// every handler. A signal that ends the run is held back in none: it may come
// while a handler waits for the terminal, and ends the run then.
constexpr int StateSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Every signal whose default action ends the process, but SIGINT (Ctrl-Break)
// and the two that cannot be caught; the real-time ones are added at run time.
constexpr int FixedFatalSignals[] = {SIGHUP,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,
                                     SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,
                                     SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                     SIGIO,   SIGPWR,    SIGSYS};
constexpr std::size_t MostFatalSignals = std::size(FixedFatalSignals) + 64;

struct FatalSet {
  std::array<int, MostFatalSignals> Numbers{};
  int Count = 0;
};

const FatalSet &Fatal() {
  static const FatalSet set = [] {
    FatalSet made;
    for (const int number : FixedFatalSignals) {
      made.Numbers[static_cast<std::size_t>(made.Count++)] = number;
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
      made.Numbers[static_cast<std::size_t>(made.Count++)] = number;
    }
    return made;
  }();
  return set;
}

void AddAll(sigset_t &set, bool fatalToo) {
  for (const int number : StateSignals) {
    sigaddset(&set, number);
  }
  if (fatalToo) {
    sigaddset(&set, SIGINT);
    const FatalSet &fatal = Fatal();
    for (int i = 0; i < fatal.Count; ++i) {
      sigaddset(&set, fatal.Numbers[static_cast<std::size_t>(i)]);
    }
  }
}

// The last thing the run does: give the terminal back and end by the same
// signal. The first such signal waits a little for the terminal; one that
// comes while that is under way (or after Ctrl-Break began the end) ends the
// run at once, the terminal restored as far as it goes without waiting.
[[noreturn]] void EndOnSignal(int number) {
  if (handlerEnding != 0 || Ending()) {
    GiveUpOutput();
  } else {
    BeginEnding(ScaledMilliseconds(HandlerMilliseconds));
  }
  handlerEnding = 1;
  if (terminalRestore.ReleaseForGood != nullptr) {
    terminalRestore.ReleaseForGood();
  }
  EndBySignal(number);
}

// Ctrl-C, Ctrl-\ and Ctrl-Z flush the tty (unless NOFLSH): what was on its
// way both ways, answers and questions alike, may be gone.
void NoteFlush(int number) {
  if ((number == SIGINT || number == SIGQUIT || number == SIGTSTP) && flushedBySignals != 0) {
    terminal_input::NoteInputFlushed();
  }
}

void OnFatal(int number, siginfo_t *info, void * /*context*/) {
  // Our own write into a pipe nobody reads any more: the write fails, and
  // that is dealt with where it was made.
  if (number == SIGPIPE && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid()) {
    return;
  }
  NoteFlush(number);
  EndOnSignal(number);
}

void OnInterrupt(int number) {
  NoteFlush(number);
  if (Ending()) {
    EndOnSignal(number);  // a second Ctrl-C: no more waiting
  }
  SignalCtrlBreak();
  BeginEnding(ScaledMilliseconds(BreakMilliseconds));
}

void OnResize(int /*number*/) { resizeRequested = 1; }

// Stops the process as SIGTSTP's own action would, so that the shell sees a
// stopped job (status 148); returns once it is continued. False when it was
// not stopped: where there is no job control (a process group that no shell
// looks after), the system drops the stop.
bool StopAsTheTerminalAsked() {
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);  // held back while this handler runs: let it through now
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // The continue, held back while this handler runs, is pending after a stop.
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

void InstallStop();

void OnStop(int number) {
  const int savedErrno = errno;
  NoteFlush(number);
  terminalRestore.Release();
  ownStopContinued = 1;
  if (StopAsTheTerminalAsked()) {
    // The keys that could not be put back were the shell's.
    terminal_input::DropKept();
  } else {
    // Not stopped: those still kept are the run's, to be taken first.
    ownStopContinued = 0;
  }
  InstallStop();
  terminalRestore.Resume();
  errno = savedErrno;
}

void OnContinue(int /*number*/) {
  // Otherwise a second redraw would follow the first, the picture sent again.
  if (ownStopContinued != 0) {
    ownStopContinued = 0;
    return;
  }
  terminalRestore.Resume();
}

struct sigaction Action(void (*handler)(int), bool holdFatal) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  AddAll(action.sa_mask, holdFatal);
  return action;
}

void InstallStop() {
  struct sigaction action = Action(OnStop, false);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

void InstallTerminalSignals(const TerminalRestore &terminal, bool signalsFlush) {
  terminalRestore = terminal;
  flushedBySignals = signalsFlush ? 1 : 0;
  TakeOverSignal(SIGINT, Action(OnInterrupt, false));
  // Fatal signals are not held back in their handler: a second one may cut
  // the first's wait short.
  struct sigaction fatal = Action(nullptr, false);
  fatal.sa_sigaction = OnFatal;
  fatal.sa_flags = SA_SIGINFO;
  for (int i = 0; i < FatalSignalCount(); ++i) {
    TakeOverSignal(FatalSignal(i), fatal);
  }
  TakeOverSignal(SIGWINCH, Action(OnResize, true));
  TakeOverSignal(SIGTSTP, Action(OnStop, false));
  TakeOverSignal(SIGCONT, Action(OnContinue, false));
}

void BlockTerminalSignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  AddAll(set, true);
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

TerminalSignalsHeld::TerminalSignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  AddAll(set, true);
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

TerminalSignalsHeld::~TerminalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void EndAsHungUp() { EndOnSignal(SIGHUP); }

bool TakeResizeRequest() {
  if (resizeRequested == 0) {
    return false;
  }
  resizeRequested = 0;
  return true;
}

int FatalSignalCount() { return Fatal().Count; }

int FatalSignal(int index) { return Fatal().Numbers[static_cast<std::size_t>(index)]; }

}  // namespace pc
