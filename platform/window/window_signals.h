// The signals a run in a window answers: SIGINT (Ctrl-C in the terminal it
// was started from) is Ctrl-Break; SIGTERM and SIGHUP end the run. The
// handlers note the signal and wake a waiting run, and the screen acts on it
// between services; a display that stops answering cannot hold that up for
// more than a second, and a second signal ends the run at once.
#pragma once

namespace pc {

// Takes over SIGINT, SIGTERM and SIGHUP, except any that was ignored at
// start, and ignores SIGPIPE and SIGXFSZ.
void InstallWindowSignalHandlers();
// Puts back what they were before, for a window that could not be opened;
// a SIGTERM or SIGHUP that came meanwhile then ends the run.
void RemoveWindowSignalHandlers();
// The ^C of a Ctrl-Break is on standard output: an end at the deadline does
// not write it again.
void NoteBreakShown();
// SIGTERM or SIGHUP when one has come, else 0.
[[nodiscard]] int PendingTermination();
// The Ctrl-Break came from Ctrl-C typed in a terminal that shows it as ^C
// already (its line discipline echoes control characters), and standard
// output is that terminal.
[[nodiscard]] bool TerminalShowedInterrupt();
// Readable after a signal came: a wait can watch it. -1 when there is none.
[[nodiscard]] int SignalWakeFd();
// Empties it once the wait is over.
void ClearSignalWakes();

}  // namespace pc
