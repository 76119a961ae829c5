// The picture drawn through SDL's accelerated renderer, where it runs on a
// real GPU: the picture a texture, enlarged by the renderer to the whole
// multiple and then in one smooth step to the window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "machine/frame.h"
#include "picture/sharp_scaler.h"
#include "window_drawing.h"

namespace pc {

class RendererDrawing {
 public:
  RendererDrawing() = default;
  RendererDrawing(const RendererDrawing &) = delete;
  RendererDrawing &operator=(const RendererDrawing &) = delete;
  ~RendererDrawing() { Destroy(); }

  // A renderer of the window made with SDL's flags (no vsync: presenting
  // must never hold up the drawing), and the picture's texture; false, with
  // the reason, when either cannot be made.
  bool Create(SDL_Window *window, Uint32 flags, std::string &reason);
  void Destroy();
  // SDL's own software renderer.
  [[nodiscard]] bool Software() const;
  // No GPU behind it: SDL's software renderer, or OpenGL on a software
  // rasteriser.
  [[nodiscard]] bool WithoutGpu() const;
  // Draws what changed of the picture into its texture, the changes then
  // cleared, and shows the picture scaled to the renderer's output. Nothing
  // while the renderer or its size cannot be had, the changes kept.
  void Present(const std::uint8_t *video, const PackedPalette &palette, SharpScaler &scaler,
               PictureChanges &changes);

 private:
  SDL_Renderer *renderer_ = nullptr;
  SDL_Texture *texture_ = nullptr;  // the picture, 320 x 200
  SDL_Texture *scaled_ = nullptr;   // the picture at the whole multiple
  int scaledMultiple_ = 0;
};

}  // namespace pc
