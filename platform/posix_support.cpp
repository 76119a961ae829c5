/*
 * Wraps POSIX calls that take over signals, write to a descriptor, find the program's directory
 * and bound the end of a run. EndWithin stores a function and arms a one-shot timer, whose SIGALRM
 * handler calls it through pendingEnd, the one variable kept between calls.
 */
#include "posix_support.h"

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace pc {

bool TakeOverSignal(int signal, struct sigaction action) {
  struct sigaction previous {};
  // Asking first, with a null action, leaves an ignored signal untouched throughout.
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
    return false;
  }
  action.sa_flags |= SA_RESTART;
  return sigaction(signal, &action, nullptr) == 0;
}

bool WriteAll(int fd, const char *text, std::size_t length, int stallMilliseconds) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The limit starts anew at each wait, so it bounds the time without progress, not the whole
      // write. A timeout or a poll error falls through to the false return.
      pollfd out{fd, POLLOUT, 0};
      int ready = -1;
      do {
        ready = poll(&out, 1, stallMilliseconds);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0) {
        continue;
      }
    }
    return false;
  }
  return true;
}

std::string ProgramDirectory() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) {
    return {};
  }
  std::string directory(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = directory.rfind('/');
  return slash == std::string::npos ? std::string() : directory.substr(0, slash);
}

void EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  // A blocked signal would only stay pending after raise, as it would inside its own handler.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);  // in case the default action did not end us
}

namespace {

void (*volatile pendingEnd)() = nullptr;

void OnDeadline(int /*signal*/) {
  if (void (*end)() = pendingEnd; end != nullptr) {
    end();
  }
  _exit(1);  // an end that returned
}

}  // namespace

void EndWithin(int milliseconds, void (*end)()) {
  if (pendingEnd != nullptr) {
    end();
    _exit(1);
  }
  // Set before the timer is armed, so that OnDeadline finds it.
  pendingEnd = end;
  struct sigaction action {};
  action.sa_handler = OnDeadline;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  itimerval deadline{};
  deadline.it_value.tv_sec = milliseconds / 1000;
  // 1500 ms becomes 1 s and 500,000 microseconds. A total of zero would disarm the timer.
  deadline.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
  setitimer(ITIMER_REAL, &deadline, nullptr);
}

}  // namespace pc
