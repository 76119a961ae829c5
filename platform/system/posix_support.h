// The few POSIX chores the screens and the launcher share: taking a signal
// over (unless it was ignored at start), reading the environment, the
// monotonic clock, writing all of a text to a file that may be slow or
// non-blocking, ending the process by a signal, and room left in the address
// space. All but ProgramDirectory and EnvironmentSet are async-signal-safe.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// Installs action for signal, with SA_RESTART added, unless whoever started us
// had it ignored: then it stays ignored. True when installed.
bool TakeOverSignal(int signal, struct sigaction action);

// The environment variable name is set, to something.
[[nodiscard]] bool EnvironmentSet(const char *name);

// Milliseconds on the monotonic clock, for deadlines.
[[nodiscard]] std::int64_t MonotonicMilliseconds();

// Writes all of text to fd, going on after interruptions and, for a
// non-blocking fd, waiting for room; gives up when the file takes nothing for
// stallMilliseconds, or fails. True when all of it was written.
//
// waitLeft, when given, bounds each wait for room: it is asked with the wait
// wanted and answers how long may be waited now (0: no more). onStall, when
// given, is told when the file took nothing for stallMilliseconds.
bool WriteAll(int fd, const char *text, std::size_t length, int stallMilliseconds,
              int (*waitLeft)(int wanted) = nullptr, void (*onStall)() = nullptr);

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
