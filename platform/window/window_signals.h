// The signals a run in a window answers: SIGINT (Ctrl-C in the terminal it
// was started from) is Ctrl-Break; SIGTERM and SIGHUP end the run. The
// handlers only note the signal and wake a waiting run; the screen acts on
// it between services.
#pragma once

namespace pc {

// Takes over SIGINT, SIGTERM and SIGHUP, except any that was ignored at start.
void InstallWindowSignalHandlers();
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
