// The SDL window that shows the 320 x 200 picture at 4:3, letterboxed and
// crisp at any size, and what draws into it.
//
// Two ways of drawing. Where the OpenGL renderer is a real GPU, SDL's
// accelerated renderer scales the picture. Elsewhere (a software rasteriser,
// a remote or virtual X display) the program scales it itself into the
// window's own surface and sends only the rectangles that changed, so that
// a frame costs what changed and not the window's size.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "machine/frame.h"
#include "picture/sharp_scaler.h"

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
  void NoteAll() { all_ = true; }
  // The window must be shown again as it is (exposed).
  void NoteExposed() { exposed_ = true; }
  // Something is to be drawn or shown again.
  [[nodiscard]] bool Pending() const {
    return all_ || exposed_ || paletteChanged_ || firstRow_ < endRow_;
  }
  // Draws what changed of the picture (a frame's Video and Dac) and shows
  // it; never waits for the display's refresh.
  void Present(std::span<const std::uint8_t> video, std::span<const Rgb6, DacEntries> dac);
  void ToggleFullscreen();
  // The renderer lost its textures (a reset graphics device): make them anew.
  bool Rebuild(std::string &reason);

 private:
  enum class Way { Surface, Renderer };

  bool CreateRenderer(Uint32 flags, std::string &reason);
  void DestroyRenderer();
  [[nodiscard]] bool RendererIsSoftware() const;
  void TakeTheSurface();
  // Marks the picture pixels whose colour index the new palette changed.
  void NotePalette(const std::uint8_t *video, std::span<const Rgb6, DacEntries> dac);
  void PresentOnSurface(const std::uint8_t *video);
  void PresentWithRenderer(const std::uint8_t *video);
  void ClearChanges();

  SDL_Window *window_ = nullptr;
  std::string title_ = "Landform";
  Way way_ = Way::Surface;
  SDL_Renderer *renderer_ = nullptr;
  SDL_Texture *texture_ = nullptr;  // the picture, 320 x 200
  SDL_Texture *scaled_ = nullptr;   // the picture at the whole multiple
  int scaledMultiple_ = 0;
  SharpScaler scaler_;
  PackedPalette palette_{};  // as drawn
  // What is to be drawn again: picture rows' changed columns, the palette,
  // everything; and whether the window must be sent again whole.
  std::array<RowSpan, VideoHeight> rows_{};
  std::array<bool, VideoHeight> forced_{};  // rows whose whole span is drawn: a new palette
  int firstRow_ = VideoHeight;
  int endRow_ = 0;
  std::array<std::uint8_t, VideoBytes> shown_{};  // the picture as the surface shows it
  bool paletteChanged_ = false;
  bool all_ = true;
  bool exposed_ = false;
};

}  // namespace pc
