// The real screens the program can be shown on, and how one is chosen.
#pragma once

#include <memory>
#include <string>

#include "machine/key_sink.h"
#include "machine/screen.h"

namespace pc {

// A window on an X11 or Wayland display, giving its keys to keys; null, with
// the reason, when there is no display that can be opened. worthTelling: the
// reason is worth telling even when the terminal is used instead (SDL is not
// installed, or the display is one the window cannot draw on).
std::unique_ptr<Screen> OpenWindowScreen(const ScreenOptions &options, KeySink &keys,
                                         std::string &reason, bool &worthTelling);
// A screensaver's screen on X11 (in the window's module): the picture in
// the window of this id, or the root window for 0; null, with the reason,
// when there is none to draw into.
std::unique_ptr<Screen> OpenSaverScreen(const ScreenOptions &options, unsigned long window,
                                        std::string &reason);

// Read the options, choose and open a screen and boot the machine on it.
// Ends the process itself for --help, --version, a bad option or no screen.
void StartPlatform(int argc, char **argv);

}  // namespace pc
