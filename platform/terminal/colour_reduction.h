// Fewer colours: the picture's 256 palette entries onto the colours a terminal
// has (its 256-colour palette, 16 or 8), chosen in the OKLab space, where
// distances are as the eye sees them, a change of hue counting for more
// than one of lightness. The land bands keep their order of lightness,
// shade by shade, water goes to a blue, and a slope of shades takes no
// colour that stands out from both of its neighbours'.
#pragma once

#include <array>
#include <cstdint>

#include "terminal_capabilities.h"

namespace pc {

struct Rgb8 {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  bool operator==(const Rgb8 &) const = default;
};

struct Oklab {
  float L = 0;  // lightness, 0 black .. 1 white
  float A = 0;  // green .. red
  float B = 0;  // blue .. yellow
};

Oklab ToOklab(Rgb8 colour);

using PaletteColours = std::array<Rgb8, 256>;
// For each palette entry, the terminal's colour number.
using ColourMap = std::array<std::uint8_t, 256>;

// The colours the terminal is taken to have, by number: the xterm 256-colour
// palette, or its first 16 (the Linux console's own 16 where console is true).
Rgb8 TerminalColour(int number, bool console);

// The terminal colour numbers the reduction may use for a depth: 16..255 for
// 256 colours (the first 16 are the user's to change), 0..15 or 0..7.
struct ColourRange {
  int First = 0;
  int Count = 0;
};
ColourRange UsableColours(ColourDepth depth);

// Maps every palette entry onto a terminal colour for an indexed depth.
ColourMap ReduceColours(const PaletteColours &palette, ColourDepth depth, bool console);

// The dark colour (0..7) nearest to one of the 16, for terminals that have no
// bright backgrounds.
std::uint8_t DarkCounterpart(std::uint8_t colour, bool console);

}  // namespace pc
