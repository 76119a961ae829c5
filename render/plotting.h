// Turning a grid point into a pixel, and the status line on the graphics screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "height_band.h"  // WaterBand

// Index 15 (band 0, shade 15): the colour and attribute of all text.
inline constexpr std::uint8_t TextColour = 15;
inline constexpr std::int16_t StatusColumn = 9;
inline constexpr std::int16_t StatusRow = 24;

// Screen column 0..319, row 0..199; the low 8 bits of colour. No bounds are tested.
void PutPixel(std::int16_t sx, std::int16_t sy, int colour);
// Draws grid point (x, y) in the colour its height and shade give, at screen
// pixel (x - 1, y - 1). No bounds are tested.
void PlotGridPoint(std::int16_t x, std::int16_t y);
// A progress message at text cell (9, 24).
void ShowStatus(std::string_view text);
