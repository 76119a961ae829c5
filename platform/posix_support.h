// The few POSIX chores the screens and the launcher share: taking a signal
// over (unless it was ignored at start), writing all of a text to a file
// that may be slow or non-blocking, and ending the process by a signal.
// All three are async-signal-safe.
#pragma once

#include <csignal>
#include <cstddef>

namespace pc {

// Installs action for signal, with SA_RESTART added, unless whoever started us
// had it ignored: then it stays ignored. True when installed.
bool TakeOverSignal(int signal, struct sigaction action);

// Writes all of text to fd, going on after interruptions and, for a
// non-blocking fd, waiting for room; gives up when the file takes nothing for
// stallMilliseconds, or fails. True when all of it was written.
bool WriteAll(int fd, const char *text, std::size_t length, int stallMilliseconds);

// Ends the process by signal with its default action, so that whoever
// started us sees how it ended.
[[noreturn]] void EndBySignal(int signal);

}  // namespace pc
