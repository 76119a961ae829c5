// The picture drawn by the program itself: scaled into the window's own
// surface, and only the rectangles that changed sent, so that a frame costs
// what changed and not the window's size. For a software rasteriser or a
// remote or virtual X display.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "machine/frame.h"
#include "picture/sharp_scaler.h"
#include "window_drawing.h"

namespace pc {

class SurfaceDrawing {
 public:
  // Draws what changed of the picture into the window's surface, scaled to
  // it, and sends it; the changes are then cleared. Nothing is drawn while
  // the surface cannot be had, the changes kept for the next time.
  void Present(SDL_Window *window, const std::uint8_t *video, const PackedPalette &palette,
               SharpScaler &scaler, PictureChanges &changes);

 private:
  std::array<std::uint8_t, VideoBytes> shown_{};  // the picture as the surface shows it
};

}  // namespace pc
