#include "terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "machine/time_scale.h"
#include "output_deadline.h"

namespace pc {

void TerminalOutput::Send(std::string &frame) {
  pending_.swap(frame);
  frame.clear();
  sent_ = 0;
  handed_ += pending_.size();
  lastTaken_ = std::chrono::steady_clock::now();
  Continue();
}

bool TerminalOutput::Continue() {
  while (sent_ < pending_.size()) {
    const ssize_t written = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (written > 0) {
      sent_ += static_cast<std::size_t>(written);
      written_ += static_cast<std::uint64_t>(written);
      lastTaken_ = std::chrono::steady_clock::now();
      continue;
    }
    // Interrupted, tried again on the next call, as a full terminal is: a
    // signal that asks the run to end is then seen between the calls.
    if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      break;
    }
    // The terminal is gone: nothing more will reach it.
    sent_ = pending_.size();
  }
  const bool idle = Idle();
  // A frame the terminal has taken nothing of for the stall limit: the
  // terminal has stalled, and nothing waits for it any more.
  if (!idle && std::chrono::steady_clock::now() - lastTaken_ >=
                   std::chrono::milliseconds(ScaledMilliseconds(OutputStallMilliseconds))) {
    GiveUpOutput();
  }
  NoteFrameOpen(!idle);
  if (idle) {
    pending_.clear();
    sent_ = 0;
  }
  return idle;
}

bool TerminalOutput::ContinueUntil(std::chrono::steady_clock::time_point deadline,
                                   int watchedInput) {
  while (!Continue()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int wait = OutputWaitLeft(static_cast<int>(std::max<long>(0, left.count())));
    if (wait <= 0) {
      return false;
    }
    pollfd watched[2] = {{fd_, POLLOUT, 0}, {watchedInput, POLLIN, 0}};
    if (poll(watched, 2, wait) > 0 && watched[1].revents != 0) {
      return false;
    }
  }
  return true;
}

void TerminalOutput::Drop() {
  handed_ -= pending_.size() - sent_;
  pending_.clear();
  sent_ = 0;
}

void TerminalOutput::WriteText(const char *text, std::size_t length) const {
  WriteWithinDeadline(fd_, text, length);
}

}  // namespace pc
