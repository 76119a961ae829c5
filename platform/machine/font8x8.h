// The 8 x 8 character font the console draws with in graphics mode.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// One glyph: eight rows, top first; in each row the most significant bit is
// the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// Glyphs for character codes 0..127; only printable ASCII (32..126) has
// a drawn shape, every other code is blank.
const Glyph &GlyphFor(unsigned char character);

}  // namespace pc
