/*
 * Gathers what successive frames changed until a drawing has used it and clears it, and ends the
 * run when the display is short of memory.
 */
#include "window_drawing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "machine/short_of_memory.h"
#include "system/posix_support.h"

namespace pc {

void PictureChanges::Note(const Frame &frame) {
  if (frame.PaletteChanged) {
    PaletteChanged = true;
  }
  if (frame.Changed.Empty()) {
    return;
  }
  for (int y = frame.Changed.Top; y < frame.Changed.Bottom; ++y) {
    const RowSpan &changed = frame.Rows[static_cast<std::size_t>(y)];
    if (changed.Empty()) {
      continue;
    }
    RowSpan &row = Rows[static_cast<std::size_t>(y)];
    // Unchanged is {VideoWidth, 0}, so the first span is taken as it is; 10 to 20 joined with 50
    // to 60 gives 10 to 60, gap included.
    row.Left = std::min(row.Left, changed.Left);
    row.Right = std::max(row.Right, changed.Right);
  }
  FirstRow = std::min(FirstRow, frame.Changed.Top);
  EndRow = std::max(EndRow, frame.Changed.Bottom);
}

void PictureChanges::Clear() {
  std::fill(Rows.begin(), Rows.end(), Unchanged);
  Forced.fill(false);
  FirstRow = VideoHeight;
  EndRow = 0;
  All = false;
  Exposed = false;
}

void EndIfOutOfMemory() {
  if (std::strcmp(SDL_GetError(), "Out of memory") == 0) {
    EndShortOfMemory();
  }
}

void EnsureRoomForSurface(int width, int height) {
  const std::size_t pixels =
      static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(height, 1));
  // Four bytes a pixel and 512 KiB over: 960 x 720 asks for 2764800 + 524288 bytes.
  if (!AddressSpaceLeft(pixels * 4 + (std::size_t{512} << 10))) {
    EndShortOfMemory();
  }
}

}  // namespace pc
