// The window's code and the libraries it needs (SDL, X11, libpng) are a
// module of their own, loaded only when a window is wanted (the program's
// own, or one a screensaver hands it): the terminal screen, --help and
// --version never load them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "machine/short_of_memory.h"
#include "screens.h"
#include "system/posix_support.h"

#ifndef LANDFORM_MODULE_DIRECTORY
#define LANDFORM_MODULE_DIRECTORY "../lib/games/landform"
#endif

namespace pc {

namespace {

constexpr const char *ModuleName = "landform-window.so";
constexpr const char *OpenerName = "LandformOpenWindow";
constexpr const char *SaverOpenerName = "LandformOpenSaver";
// Address space a window needs beyond what the program has when it loads
// the window's module: about 23 MB measured (SDL, Xlib and their libraries,
// the display connection, a 960 x 720 surface), with some to spare. A
// larger window's surface is checked for when it is made.
constexpr std::size_t WindowRoom = std::size_t{20} << 20;
using Opener = Screen *(*)(const ScreenOptions *options, KeySink *keys, std::string *reason,
                           bool *worthTelling);
using SaverOpener = Screen *(*)(const ScreenOptions *options, unsigned long window,
                                std::string *reason);

// What went wrong, put for a person: a missing SDL is the likely case.
std::string LoadFailure(const std::string &path, const char *error, bool &worthTelling) {
  const std::string detail = error != nullptr ? error : "unknown error";
  worthTelling = detail.find("libSDL2") != std::string::npos;
  if (worthTelling) {
    return "SDL 2 is not installed, so no window can be opened (" + detail + ")";
  }
  return "cannot load the window's module " + path + " (" + detail + ")";
}

// The window's module, loaded once and kept to the end (the screens' code
// lives in it), or null with the reason.
void *WindowModule(std::string &reason, bool &worthTelling) {
  static void *module = nullptr;
  if (module != nullptr) {
    return module;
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
  module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    reason = LoadFailure(path, dlerror(), worthTelling);
  }
  return module;
}

// The module's entry of this name, or null with the reason.
void *ModuleEntry(const char *name, std::string &reason, bool &worthTelling) {
  void *module = WindowModule(reason, worthTelling);
  if (module == nullptr) {
    return nullptr;
  }
  void *entry = dlsym(module, name);
  if (entry == nullptr) {
    reason = LoadFailure(ModuleName, dlerror(), worthTelling);
  }
  return entry;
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
  auto open = reinterpret_cast<Opener>(ModuleEntry(OpenerName, reason, worthTelling));
  if (open == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<Screen>(open(&options, &keys, &reason, &worthTelling));
}

std::unique_ptr<Screen> OpenSaverScreen(const ScreenOptions &options, unsigned long window,
                                        std::string &reason) {
  if (!EnvironmentSet("DISPLAY")) {
    reason = "no X display (DISPLAY is not set)";
    return nullptr;
  }
  bool worthTelling = false;
  auto open = reinterpret_cast<SaverOpener>(ModuleEntry(SaverOpenerName, reason, worthTelling));
  if (open == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<Screen>(open(&options, window, &reason));
}

}  // namespace pc
