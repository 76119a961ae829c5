#include "screens.h"

namespace pc {

std::unique_ptr<Screen> OpenWindowScreen(const ScreenOptions &, std::string &reason) {
  reason = "the window screen is not available yet";
  return nullptr;
}

}  // namespace pc
