// What the window's picture (window_picture.h) and its two ways of drawing
// (surface_drawing.h, renderer_drawing.h) share: what of the picture is to
// be drawn again, and the end of the run when the display is short of memory.
#pragma once

#include <SDL.h>

#include <array>

#include "machine/frame.h"

namespace pc {

// A picture row with nothing to draw again.
inline constexpr RowSpan Unchanged{VideoWidth, 0};

// What is to be drawn again: picture rows' changed columns, the palette,
// everything; and whether the window must be sent again whole.
struct PictureChanges {
  std::array<RowSpan, VideoHeight> Rows{};
  std::array<bool, VideoHeight> Forced{};  // rows whose whole span is drawn: a new palette
  int FirstRow = VideoHeight;
  int EndRow = 0;
  bool PaletteChanged = false;
  bool All = true;
  bool Exposed = false;

  [[nodiscard]] bool Pending() const {
    return All || Exposed || PaletteChanged || FirstRow < EndRow;
  }
  // The picture pixels and the palette of a frame changed.
  void Note(const Frame &frame);
  // Everything drawn: nothing is left to draw again.
  void Clear();
};

// SDL failed short of memory: the run ends as it does wherever memory is short.
void EndIfOutOfMemory();
// Ends the run short of memory unless there is room for the pixels of a
// window surface of this size (the display's shared image, which SDL's
// surface wraps), and a little more.
void EnsureRoomForSurface(int width, int height);

inline SDL_Rect ToRect(const Area &area) {
  return SDL_Rect{area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top};
}

}  // namespace pc
