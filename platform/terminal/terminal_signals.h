// The signals a run in the terminal answers, and their handlers. Every
// signal whose default action ends the process gives the terminal back and
// ends the run by the same signal; SIGINT (Ctrl-C) is Ctrl-Break; SIGTSTP
// (Ctrl-Z) gives the terminal back for the stop and SIGCONT takes it again;
// SIGWINCH asks for the picture to be laid out anew. The handlers are
// async-signal-safe and keep to the run's output deadline (output_deadline.h):
// a handler waits half a second at most for the terminal, and a second
// signal during a restore ends the run at once.
#pragma once

#include <signal.h>

namespace pc {

// How long a signal handler waits for the terminal, in all.
inline constexpr int HandlerMilliseconds = 500;

// What the handlers do to the terminal, the session's (terminal_session.h);
// each async-signal-safe.
struct TerminalRestore {
  // Everything the run changed on the terminal, undone (for a stop).
  void (*Release)();
  // The run's changes made again, after a stop.
  void (*Resume)();
  // The terminal given back for good (for the end).
  void (*ReleaseForGood)();
};

// Takes over the signals for the run, the terminal restored as terminal says.
// signalsFlush: Ctrl-C, Ctrl-\ and Ctrl-Z flush the tty (no NOFLSH). Called
// with the signals blocked.
void InstallTerminalSignals(const TerminalRestore &terminal, bool signalsFlush);
// Blocks (or unblocks) every signal the handlers answer.
void BlockTerminalSignals(bool block);

// Holds back every handled signal while it lives, so that a handler never
// sees a sequence or a flag half changed. Never held while waiting for the
// terminal: a signal must be able to end the run then.
class TerminalSignalsHeld {
 public:
  TerminalSignalsHeld();
  ~TerminalSignalsHeld();
  TerminalSignalsHeld(const TerminalSignalsHeld &) = delete;
  TerminalSignalsHeld &operator=(const TerminalSignalsHeld &) = delete;

 private:
  sigset_t saved_;
};

// The terminal has hung up under the run (its keyboard gives only an end or
// an error): ends the run as SIGHUP does, the terminal given back as far as
// it still exists, even where SIGHUP was ignored at start.
[[noreturn]] void EndAsHungUp();

// SIGWINCH came since the last call.
bool TakeResizeRequest();

// The signals whose default action ends the process, and which the restore
// answers: ended by the same signal once the terminal is given back. SIGINT
// is not among them: it is Ctrl-Break.
int FatalSignalCount();
int FatalSignal(int index);

}  // namespace pc
