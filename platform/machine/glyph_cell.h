// Where a character of the console lies on the mode 13h picture: the video
// byte of each pixel of its 8 x 8 cell, and which of them its glyph lights.
// The console draws by it; whatever reads a character back off the picture
// finds its pixels by it too.
#pragma once

#include <cstddef>

#include "font8x8.h"
#include "frame.h"  // CellSize, VideoWidth

namespace pc {

// The video byte of pixel (bit, line), 0..7 each, of the cell at text column
// and row (0-based). The cell is addressed linearly, as the BIOS does: a
// column past the 40th runs on into the next pixel rows.
constexpr int GlyphPixelOffset(int column, int row, int line, int bit) {
  return row * CellSize * VideoWidth + column * CellSize + line * VideoWidth + bit;
}

// Whether the glyph lights pixel (bit, line) of its cell: the line's most
// significant bit is the leftmost pixel.
constexpr bool GlyphLights(const Glyph &glyph, int line, int bit) {
  return ((glyph[static_cast<std::size_t>(line)] >> (7 - bit)) & 1U) != 0;
}

}  // namespace pc
