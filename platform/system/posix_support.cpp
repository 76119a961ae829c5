#include "posix_support.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace pc {

bool TakeOverSignal(int signal, struct sigaction action) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
    return false;
  }
  action.sa_flags |= SA_RESTART;
  return sigaction(signal, &action, nullptr) == 0;
}

bool EnvironmentSet(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool WriteAll(int fd, const char *text, std::size_t length, int stallMilliseconds,
              int (*waitLeft)(int wanted), void (*onStall)()) {
  // A stall is measured from the last byte the file took.
  std::int64_t stalledSince = MonotonicMilliseconds();
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written > 0) {
      text += written;
      length -= static_cast<std::size_t>(written);
      stalledSince = MonotonicMilliseconds();
      continue;
    }
    const bool interrupted = written < 0 && errno == EINTR;
    if (interrupted || (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
      // An interruption is tried again as a full file is waited for: within
      // the stall limit and the end's deadline, so that a write interrupted
      // for ever cannot hold up the signal that ends the run.
      const std::int64_t stalled = MonotonicMilliseconds() - stalledSince;
      const int wanted =
          static_cast<int>(stalled >= stallMilliseconds ? 0 : stallMilliseconds - stalled);
      const int wait = waitLeft != nullptr ? waitLeft(wanted) : wanted;
      if (wait > 0) {
        if (!interrupted) {
          pollfd out{fd, POLLOUT, 0};
          poll(&out, 1, wait);  // interrupted or not, the loop looks again
        }
        continue;
      }
      if (stalled >= stallMilliseconds && onStall != nullptr) {
        onStall();
      }
    }
    return false;
  }
  return true;
}

bool AddressSpaceLeft(std::size_t bytes) {
  // Only reserved, never touched: it costs no memory, only address space.
  void *room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) {
    return false;
  }
  munmap(room, bytes);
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
  deadline.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
  setitimer(ITIMER_REAL, &deadline, nullptr);
}

}  // namespace pc
