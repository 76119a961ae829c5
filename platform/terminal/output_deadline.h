// The run's output deadline, and what a restore must know of the output:
// every write to the terminal, the frames', the text's and the restore's,
// keeps to it. All of it is async-signal-safe: the signal handlers read and
// set it.
#pragma once

#include <cstddef>

namespace pc {

// The stall limit the terminal's writes keep to, at the time scale.
inline constexpr int OutputStallMilliseconds = 5000;

// Once any write has stalled past its limit the output is given up, and
// later writes take only what goes at once; once the run is ending, no write
// waits past the end's deadline.
//
// The run is ending (a termination signal, Ctrl-Break): from now on no write
// waits more than milliseconds. A deadline set before stays when it is sooner.
void BeginEnding(int milliseconds);
// BeginEnding was called.
[[nodiscard]] bool Ending();
// Nothing waits for the output any more, as after a stall.
void GiveUpOutput();
[[nodiscard]] bool OutputGivenUp();
// How long a wait for the output may last now, at most limit milliseconds:
// less near the end's deadline, 0 once the output is given up or the
// deadline has passed.
[[nodiscard]] int OutputWaitLeft(int limit);
// WriteAll (posix_support.h) with the stall limit, within the deadline: a
// stall gives the output up.
bool WriteWithinDeadline(int fd, const char *text, std::size_t length);

// Whether the output stopped inside a sequence (a frame partly written, a
// restore cut short), so that a restore first ends the sequence.
void NoteFrameOpen(bool open);
[[nodiscard]] bool FrameOpen();

}  // namespace pc
