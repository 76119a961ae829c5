// The window's icon: the landscape icon that the installation ships.
#pragma once

#include <SDL.h>

namespace pc {

// Sets it on window when it can be found and read; the window keeps no icon
// otherwise.
void SetLandscapeIcon(SDL_Window *window);

}  // namespace pc
