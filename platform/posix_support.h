// The few POSIX chores the screens and the launcher share: taking a signal
// over (unless it was ignored at start), writing all of a text to a file
// that may be slow or non-blocking, within the run's one output deadline,
// ending the process by a signal, and a deadline for the end of a run. All
// but ProgramDirectory are async-signal-safe.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

namespace pc {

// Installs action for signal, with SA_RESTART added, unless whoever started us
// had it ignored: then it stays ignored. True when installed.
bool TakeOverSignal(int signal, struct sigaction action);

// Writes all of text to fd, going on after interruptions and, for a
// non-blocking fd, waiting for room; gives up when the file takes nothing for
// stallMilliseconds, or fails. True when all of it was written.
//
// The waits keep to the run's output deadline: once any write has stalled
// past its limit the output is given up, and later writes take only what
// goes at once; once the run is ending (BeginEnding), no write waits past the
// end's deadline.
bool WriteAll(int fd, const char *text, std::size_t length, int stallMilliseconds);
// The stall limit the terminal's writes keep to.
inline constexpr int OutputStallMilliseconds = 5000;

// The run is ending (a termination signal, Ctrl-Break): from now on no write
// waits more than milliseconds. A deadline set before stays when it is sooner.
void BeginEnding(int milliseconds);
// BeginEnding was called.
[[nodiscard]] bool Ending();
// The output has stalled once past its limit: nothing waits for it any more.
[[nodiscard]] bool OutputGivenUp();
// Nothing waits for the output any more, as after a stall.
void GiveUpOutput();
// How long a wait for the output may last now, at most limit milliseconds:
// less near the end's deadline, 0 once the output is given up or the
// deadline has passed.
[[nodiscard]] int OutputWaitLeft(int limit);

// True when the process can still map bytes more of address space (its
// limit, ulimit -v, leaves room for them): a library that aborts or fails
// in its own way when short of memory is only called after this said yes.
[[nodiscard]] bool AddressSpaceLeft(std::size_t bytes);

// The directory the running program's file is in (links resolved), with no
// slash at the end; empty when it cannot be told.
std::string ProgramDirectory();

// Ends the process by signal with its default action, so that whoever
// started us sees how it ended.
[[noreturn]] void EndBySignal(int signal);

// Once a signal has asked the run to end, the orderly ending (which may wait
// on a display or a terminal that no longer answers) gets milliseconds; then
// end, called from a SIGALRM handler, ends the process. A further call while
// one is pending calls its own end at once: a second signal ends the run.
// end must not return and may only do what a signal handler may.
void EndWithin(int milliseconds, void (*end)());

}  // namespace pc
