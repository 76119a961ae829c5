#include "x11_display.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace pc {

namespace {

constexpr int LostDisplayCode = 1;
volatile std::sig_atomic_t windowGone = 0;
// The X window of the program's own window while it has one, else 0.
XID ownWindow = 0;

// Xlib calls this, in the main thread, when the connection breaks; it must
// not return. Nothing more may be asked of the dead display, so the window is
// not closed: the process ends without running exit handlers.
int OnLostDisplay(Display * /*display*/) {
  std::fflush(stdout);
  static constexpr char Message[] = "landform: the connection to the display was lost\n";
  // Nothing more can be done should the message not go out.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Message, sizeof Message - 1);
  _exit(LostDisplayCode);
}

// Xlib calls this for a request the server refused. One on the program's own
// window means another client destroyed it: the run ends as if it was
// closed. One on another client's window (which SDL may ask about, as a drag
// and drop does) means that window went away meanwhile, which is not ours to
// answer. Anything else is a fault of ours or of the server.
int OnRefusedRequest(Display * /*display*/, XErrorEvent *error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    if (ownWindow != 0 && error->resourceid == ownWindow) {
      windowGone = 1;
    }
    return 0;
  }
  std::fflush(stdout);
  std::array<char, 160> message{};
  const int length = std::snprintf(message.data(), message.size(),
                                   "landform: the display refused a request (X error %d, "
                                   "request %d.%d)\n",
                                   error->error_code, error->request_code, error->minor_code);
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, message.data(), static_cast<std::size_t>(length > 0 ? length : 0));
  _exit(LostDisplayCode);
}

}  // namespace

void EndRunWhenDisplayIsLost() {
  XSetIOErrorHandler(OnLostDisplay);
  XSetErrorHandler(OnRefusedRequest);
}

bool WindowDestroyed() { return windowGone != 0; }

void NoteOwnWindow(SDL_Window *window) {
  ownWindow = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
      info.subsystem == SDL_SYSWM_X11) {
    ownWindow = info.info.x11.window;
  }
}

std::string DisplayColoursUnusable() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    return {};  // nothing known: the window is tried
  }
  if (mode.format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(mode.format) &&
      SDL_BITSPERPIXEL(mode.format) >= 15) {
    return {};
  }
  // SDL names no format for a display with a palette: the depth comes from X.
  int depth = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
  const char *driver = SDL_GetCurrentVideoDriver();
  if (depth == 0 && driver != nullptr && std::strcmp(driver, "x11") == 0) {
    if (Display *display = XOpenDisplay(nullptr); display != nullptr) {
      depth = DefaultDepth(display, DefaultScreen(display));
      XCloseDisplay(display);
    }
  }
  if (depth > 0) {
    return "the display has " + std::to_string(depth) +
           "-bit colour, which the window cannot draw on (it needs 15-bit colour or more)";
  }
  return std::string("the display's colours (") + SDL_GetPixelFormatName(mode.format) +
         ") are not ones the window can draw on";
}

bool DisplayMayHaveGpu(SDL_Window *window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  Display *display = info.info.x11.display;
  // A host before the colon: the server is reached over the network, where
  // no client renders directly.
  const char *name = DisplayString(display);
  const char *colon = name != nullptr ? std::strrchr(name, ':') : nullptr;
  if (colon != nullptr && colon != name && std::strncmp(name, "unix:", 5) != 0 && name[0] != '/') {
    return false;
  }
  int opcode = 0;
  int event = 0;
  int error = 0;
  for (const char *extension : {"DRI3", "DRI2", "NV-GLX"}) {
    if (XQueryExtension(display, extension, &opcode, &event, &error) == True) {
      return true;
    }
  }
  return false;
}

bool WaitForDisplayOrWake(SDL_Window *window, int wakeFd, int timeoutMs) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display *display = info.info.x11.display;
  // Events Xlib has read already would not wake the poll: take them first.
  if (XPending(display) > 0) {
    return true;
  }
  std::array<pollfd, 2> watched{pollfd{ConnectionNumber(display), POLLIN, 0},
                                pollfd{wakeFd, POLLIN, 0}};
  static_cast<void>(poll(watched.data(), wakeFd >= 0 ? 2 : 1, timeoutMs));
  return true;
}

}  // namespace pc
