#include "display_failure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

// What a window holds open beyond the standard three, measured: SDL's two
// connections to the X server and the wake pipe's two ends; and one more for
// what it opens as it goes (its title's locale files, its icon, a
// screenshot). Without that one the window opens with no title and PrtSc
// fails, so it is counted in.
constexpr int DescriptorsNeeded = 5;

// An unset variable and an empty one look the same to the callers.
std::string Variable(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

// How many descriptors the process can still open, up to most.
int FreeDescriptors(int most) {
  std::array<int, DescriptorsNeeded> opened{};
  opened.fill(-1);
  int free = 0;
  for (int i = 0; i < most && i < DescriptorsNeeded; ++i) {
    opened[static_cast<std::size_t>(i)] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (opened[static_cast<std::size_t>(i)] < 0) {
      break;
    }
    ++free;
  }
  for (const int fd : opened) {
    if (fd >= 0) {
      close(fd);
    }
  }
  return free;
}

// The reason a window cannot have the descriptors it needs, or empty. A soft
// limit below the hard one is raised first, as far as the window needs.
std::string TooFewDescriptors() {
  int free = FreeDescriptors(DescriptorsNeeded);
  rlimit limit{};
  if (free < DescriptorsNeeded && getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
      limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, limit.rlim_cur + DescriptorsNeeded - free);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      free = FreeDescriptors(DescriptorsNeeded);
    }
  }
  if (free >= DescriptorsNeeded) {
    return {};
  }
  std::string reason = "cannot open the display: too many open files";
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    reason += " (the limit, ulimit -n, is " + std::to_string(limit.rlim_cur) + "; a window needs " +
              std::to_string(limit.rlim_cur - static_cast<rlim_t>(free) + DescriptorsNeeded) + ")";
  }
  return reason;
}

std::string Quoted(const std::string &text) { return "'" + text + "'"; }

}  // namespace

std::string DisplayCannotOpen() {
  if (std::string reason = TooFewDescriptors(); !reason.empty()) {
    return reason;
  }
  if (Variable("SDL_VIDEODRIVER") == "wayland" && Variable("XDG_RUNTIME_DIR").empty()) {
    return "the video driver 'wayland' named in SDL_VIDEODRIVER finds no Wayland display "
           "(XDG_RUNTIME_DIR, where its socket lies, is not set)";
  }
  return {};
}

std::string DisplayOpenFailure(const char *sdlError) {
  if (std::string reason = TooFewDescriptors(); !reason.empty()) {
    return reason;
  }
  const std::string chosen = Variable("SDL_VIDEODRIVER");
  const std::string named = "the video driver " + Quoted(chosen) + " named in SDL_VIDEODRIVER";
  if (chosen == "wayland") {
    const std::string display = Variable("WAYLAND_DISPLAY");
    return named + " cannot open the Wayland display " +
           Quoted(display.empty() ? "wayland-0" : display) +
           (display.empty() ? " (WAYLAND_DISPLAY is not set)" : "");
  }
  const std::string display = Variable("DISPLAY");
  if (chosen == "x11") {
    return display.empty() ? named + " finds no X display (DISPLAY is not set)"
                           : named + " cannot open the X display " + Quoted(display);
  }
  if (!chosen.empty()) {
    return named + " cannot open a display (" + sdlError + ")";
  }
  return "cannot open the display" + (display.empty() ? "" : " " + Quoted(display)) + " (" +
         sdlError + ")";
}

}  // namespace pc
