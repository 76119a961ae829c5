// The window module's one entry, which the program looks up when it loads it.
#include <memory>
#include <string>

#include "window_screen.h"

extern "C" __attribute__((visibility("default"))) pc::Screen *LandformOpenWindow(
    const pc::ScreenOptions *options, pc::KeySink *keys, std::string *reason, bool *worthTelling) {
  auto screen = std::make_unique<pc::WindowScreen>(*options, *keys);
  if (!screen->Open(*reason, *worthTelling)) {
    return nullptr;
  }
  return screen.release();
}
