/*
 * Words the reason a display did not open, from the environment, the descriptors left and SDL's
 * own error. DisplayCannotOpen serves before the attempt and DisplayOpenFailure after it. The
 * latter looks for exhausted descriptors first, since that failure would otherwise be blamed on
 * the driver or display, then goes from the driver named by the user to the general case.
 */
#include "display_failure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

// What SDL opens beyond the standard three, measured: the X connection, its
// wake pipe and the dynamic loader's files.
constexpr int DescriptorsNeeded = 4;

// An unset variable and an empty one look the same to the callers.
std::string Variable(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

// True when the process cannot open the descriptors a display needs.
bool TooFewDescriptors() {
  std::array<int, DescriptorsNeeded> opened{};
  // -1 marks slots not opened, so the closing loop skips them after an early break.
  opened.fill(-1);
  bool tooFew = false;
  for (int &fd : opened) {
    fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // EMFILE is the process's own limit, ENFILE the whole system's; another error, such as a
      // missing /dev/null, says nothing about descriptors.
      tooFew = errno == EMFILE || errno == ENFILE;
      break;
    }
  }
  for (const int fd : opened) {
    if (fd >= 0) {
      close(fd);
    }
  }
  return tooFew;
}

std::string Quoted(const std::string &text) { return "'" + text + "'"; }

}  // namespace

std::string DisplayCannotOpen() {
  if (Variable("SDL_VIDEODRIVER") == "wayland" && Variable("XDG_RUNTIME_DIR").empty()) {
    return "the video driver 'wayland' named in SDL_VIDEODRIVER finds no Wayland display "
           "(XDG_RUNTIME_DIR, where its socket lies, is not set)";
  }
  return {};
}

std::string DisplayOpenFailure(const char *sdlError) {
  if (TooFewDescriptors()) {
    rlimit limit{};
    std::string reason = "cannot open the display: too many open files";
    // The limit is added only when it is known and finite; the message is complete without it.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      reason += " (the limit, ulimit -n, is " + std::to_string(limit.rlim_cur) + ")";
    }
    return reason;
  }
  const std::string chosen = Variable("SDL_VIDEODRIVER");
  const std::string named = "the video driver " + Quoted(chosen) + " named in SDL_VIDEODRIVER";
  if (chosen == "wayland") {
    const std::string display = Variable("WAYLAND_DISPLAY");
    // wayland-0 is the name Wayland's client library tries by default.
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
  // With DISPLAY set to :0 this reads: cannot open the display ':0', then SDL's error in brackets.
  return "cannot open the display" + (display.empty() ? "" : " " + Quoted(display)) + " (" +
         sdlError + ")";
}

}  // namespace pc
