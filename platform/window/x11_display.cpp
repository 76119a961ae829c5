#include "lost_display.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace pc {

namespace {

constexpr int LostDisplayCode = 1;

// Xlib calls this, in the main thread, when the connection breaks; it must
// not return. Nothing more may be asked of the dead display, so the window is
// not closed: the process ends without running exit handlers.
int OnLostDisplay(Display * /*display*/) {
  std::fflush(stdout);
  static constexpr char Message[] = "landform: the connection to the display was lost\n";
  static_cast<void>(write(STDERR_FILENO, Message, sizeof Message - 1));
  _exit(LostDisplayCode);
}

}  // namespace

void EndRunWhenDisplayIsLost() { XSetIOErrorHandler(OnLostDisplay); }

}  // namespace pc
