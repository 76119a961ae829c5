#include "screens.h"

namespace pc {

std::unique_ptr<Screen> OpenTerminalScreen(const ScreenOptions &, std::string &reason) {
  reason = "the terminal screen is not available yet";
  return nullptr;
}

}  // namespace pc
