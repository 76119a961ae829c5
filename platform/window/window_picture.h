// The SDL window that shows the 320 x 200 picture at 4:3, letterboxed, with
// nearest-neighbour scaling, and the renderer and texture behind it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc_model.h"

namespace pc {

class WindowPicture {
 public:
  WindowPicture() = default;
  WindowPicture(const WindowPicture &) = delete;
  WindowPicture &operator=(const WindowPicture &) = delete;
  ~WindowPicture() { Destroy(); }

  // Makes the window, hidden, and what draws into it; false, with the
  // reason, when the display will not give them.
  bool Create(std::string &reason);
  void Destroy();
  [[nodiscard]] bool Exists() const { return window_ != nullptr; }
  [[nodiscard]] SDL_Window *Window() const { return window_; }

  void Show();
  // Takes the picture from video memory and the DAC into the texture.
  void Update(const Machine &machine);
  // Draws the texture into the window; never waits for the display's refresh.
  void Present();
  void ToggleFullscreen();
  // The renderer lost its textures (a reset graphics device): make them anew.
  bool Rebuild(std::string &reason);

 private:
  bool CreateRenderer(std::string &reason);
  void DestroyRenderer();

  SDL_Window *window_ = nullptr;
  SDL_Renderer *renderer_ = nullptr;
  SDL_Texture *texture_ = nullptr;
  std::array<std::uint32_t, 256> colours_{};  // the DAC as ARGB8888
};

}  // namespace pc
