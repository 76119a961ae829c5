// The window module's entries, which the program looks up when it loads it:
// the window, and the screensaver's screen in a window it is handed.
#include <memory>
#include <string>

#include "saver_screen.h"
#include "window_screen.h"

extern "C" __attribute__((visibility("default"))) pc::Screen *LandformOpenWindow(
    const pc::ScreenOptions *options, pc::KeySink *keys, std::string *reason, bool *worthTelling) {
  auto screen = std::make_unique<pc::WindowScreen>(*options, *keys);
  if (!screen->Open(*reason, *worthTelling)) {
    return nullptr;
  }
  return screen.release();
}

extern "C" __attribute__((visibility("default"))) pc::Screen *LandformOpenSaver(
    const pc::ScreenOptions *options, unsigned long window, std::string *reason) {
  auto screen = std::make_unique<pc::SaverScreen>(*options);
  if (!screen->Open(window, *reason)) {
    return nullptr;
  }
  return screen.release();
}
