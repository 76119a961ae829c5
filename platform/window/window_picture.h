// The SDL window that shows the 320 x 200 picture at 4:3, letterboxed and
// crisp at any size, and what draws into it.
//
// Two ways of drawing, chosen as the window is made. Where the OpenGL
// renderer is a real GPU, SDL's accelerated renderer scales the picture
// (renderer_drawing.h). Elsewhere (a software rasteriser, a remote or virtual
// X display) the program scales it itself into the window's own surface and
// sends only the rectangles that changed, so that a frame costs what changed
// and not the window's size (surface_drawing.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>

#include "machine/frame.h"
#include "picture/sharp_scaler.h"
#include "renderer_drawing.h"
#include "surface_drawing.h"
#include "window_drawing.h"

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
  // The window's title, now and whenever it is made again.
  void SetTitle(std::string title);
  // The picture pixels and the palette of a frame changed.
  void Note(const Frame &frame);
  // Everything is to be drawn again (a new size, the device reset).
  void NoteAll() { changes_.All = true; }
  // The window must be shown again as it is (exposed).
  void NoteExposed() { changes_.Exposed = true; }
  // Something is to be drawn or shown again.
  [[nodiscard]] bool Pending() const { return changes_.Pending(); }
  // Draws what changed of the picture (a frame's Video and Dac) and shows
  // it; never waits for the display's refresh.
  void Present(std::span<const std::uint8_t> video, std::span<const Rgb6, DacEntries> dac);
  void ToggleFullscreen();
  // The renderer lost its textures (a reset graphics device): make them anew.
  bool Rebuild(std::string &reason);

 private:
  enum class Way { Surface, Renderer };

  bool CreateRenderer(Uint32 flags, std::string &reason);
  // Marks the picture pixels whose colour index the new palette changed.
  void NotePalette(const std::uint8_t *video, std::span<const Rgb6, DacEntries> dac);

  SDL_Window *window_ = nullptr;
  std::string title_ = "Landform";
  Way way_ = Way::Surface;
  SurfaceDrawing surface_;
  RendererDrawing renderer_;
  SharpScaler scaler_;
  PackedPalette palette_{};  // as drawn
  PictureChanges changes_;
};

}  // namespace pc
