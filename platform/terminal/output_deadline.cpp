/*
 * Keeps the output's state in process-wide atomics, so that signal handlers and ordinary code see
 * the same deadline and flags. WriteWithinDeadline passes WriteAll the functions that read and set
 * them, so one write's stall also cuts short the waits of later ones.
 */
#include "output_deadline.h"

#include <atomic>
#include <cstdint>

#include "machine/time_scale.h"
#include "system/posix_support.h"

namespace pc {

namespace {

// Read and written by signal handlers: lock-free atomics only.
std::atomic<std::int64_t> endingDeadline{0};  // milliseconds on the monotonic clock; 0: none
std::atomic<bool> outputGivenUp{false};
std::atomic<bool> frameOpen{false};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void BeginEnding(int milliseconds) {
  const std::int64_t deadline = MonotonicMilliseconds() + milliseconds;
  std::int64_t current = endingDeadline.load();
  // A failed exchange reloads current, so a sooner deadline stored meanwhile ends the loop and
  // stays: over 900, 1200 changes nothing and 700 replaces it.
  while ((current == 0 || deadline < current) &&
         !endingDeadline.compare_exchange_weak(current, deadline)) {
  }
}

bool Ending() { return endingDeadline.load() != 0; }

void GiveUpOutput() { outputGivenUp.store(true); }

bool OutputGivenUp() { return outputGivenUp.load(); }

int OutputWaitLeft(int limit) {
  if (outputGivenUp.load()) {
    return 0;
  }
  const std::int64_t deadline = endingDeadline.load();
  if (deadline == 0) {
    return limit;
  }
  const std::int64_t left = deadline - MonotonicMilliseconds();
  // The smaller value is picked in 64 bits, so the narrowed result never exceeds limit.
  return left <= 0 ? 0 : static_cast<int>(left < limit ? left : limit);
}

bool WriteWithinDeadline(int fd, const char *text, std::size_t length) {
  return WriteAll(fd, text, length, ScaledMilliseconds(OutputStallMilliseconds), OutputWaitLeft,
                  GiveUpOutput);
}

void NoteFrameOpen(bool open) { frameOpen.store(open); }

bool FrameOpen() { return frameOpen.load(); }

}  // namespace pc
