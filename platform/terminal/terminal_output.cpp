#include "terminal_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal_session.h"

namespace pc {

namespace {

// How long a terminal may take nothing before text for it is given up.
constexpr int TextStallMilliseconds = 5000;

}  // namespace

void TerminalOutput::Send(std::string &frame) {
  pending_.swap(frame);
  frame.clear();
  sent_ = 0;
  handed_ += pending_.size();
  Continue();
}

bool TerminalOutput::Continue() {
  while (sent_ < pending_.size()) {
    const ssize_t written = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (written > 0) {
      sent_ += static_cast<std::size_t>(written);
      written_ += static_cast<std::uint64_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno == EAGAIN) {
      break;
    }
    // The terminal is gone: nothing more will reach it.
    sent_ = pending_.size();
  }
  const bool idle = Idle();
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
    if (left.count() <= 0) {
      return false;
    }
    pollfd watched[2] = {{fd_, POLLOUT, 0}, {watchedInput, POLLIN, 0}};
    if (poll(watched, 2, static_cast<int>(left.count())) > 0 && watched[1].revents != 0) {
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

void TerminalOutput::WriteText(const char *text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd_, text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno == EAGAIN && nonBlocking_) {
      pollfd out{fd_, POLLOUT, 0};
      if (poll(&out, 1, TextStallMilliseconds) > 0) {
        continue;
      }
    }
    return;
  }
}

}  // namespace pc
