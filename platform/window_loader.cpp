// The window's code and the libraries it needs (SDL, X11, libpng) are a
// module of their own, loaded only when a window is wanted: the terminal
// screen, --help and --version never load them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "posix_support.h"
#include "screens.h"

#ifndef LANDFORM_MODULE_DIRECTORY
#define LANDFORM_MODULE_DIRECTORY "../lib/games/landform"
#endif

namespace pc {

namespace {

constexpr const char *ModuleName = "landform-window.so";
constexpr const char *OpenerName = "LandformOpenWindow";
// Address space a window needs beyond what the program has when it loads
// the window's module: about 23 MB measured (SDL, Xlib and their libraries,
// the display connection, a 960 x 720 surface), with some to spare. A
// larger window's surface is checked for when it is made.
constexpr std::size_t WindowRoom = std::size_t{20} << 20;
using Opener = Screen *(*)(const ScreenOptions *options, KeySink *keys, std::string *reason,
                           bool *worthTelling);

// What went wrong, put for a person: a missing SDL is the likely case.
std::string LoadFailure(const std::string &path, const char *error, bool &worthTelling) {
  const std::string detail = error != nullptr ? error : "unknown error";
  worthTelling = detail.find("libSDL2") != std::string::npos;
  if (worthTelling) {
    return "SDL 2 is not installed, so no window can be opened (" + detail + ")";
  }
  return "cannot load the window's module " + path + " (" + detail + ")";
}

}  // namespace

std::unique_ptr<Screen> OpenWindowScreen(const ScreenOptions &options, KeySink &keys,
                                         std::string &reason, bool &worthTelling) {
  worthTelling = false;
  if (!EnvironmentSet("SDL_VIDEODRIVER") && !EnvironmentSet("DISPLAY") &&
      !EnvironmentSet("WAYLAND_DISPLAY")) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  // Beside the program (a build or an unpacked tree), else where the
  // installation puts it.
  const std::string directory = ProgramDirectory();
  std::string path = directory + "/" + ModuleName;
  if (access(path.c_str(), F_OK) != 0) {
    path = directory + "/" + LANDFORM_MODULE_DIRECTORY + "/" + ModuleName;
  }
  // The window's libraries, its display connection and its window fail in
  // their own ways when short of address space (a segment not mapped, an
  // Xlib assertion, a surface not made): a process that cannot have what a
  // window needs ends here, with the program's own message.
  if (!AddressSpaceLeft(WindowRoom)) {
    EndShortOfMemory();
  }
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    reason = LoadFailure(path, dlerror(), worthTelling);
    return nullptr;
  }
  // The module stays loaded to the end: the screen's code lives in it.
  auto open = reinterpret_cast<Opener>(dlsym(module, OpenerName));
  if (open == nullptr) {
    reason = LoadFailure(path, dlerror(), worthTelling);
    return nullptr;
  }
  return std::unique_ptr<Screen>(open(&options, &keys, &reason, &worthTelling));
}

}  // namespace pc
