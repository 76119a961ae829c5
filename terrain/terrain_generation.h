// The generation pass: corners, edges, rectangle subdivision and the sea.
#pragma once

#include <cstdint>

inline constexpr float SeaHeight = -0.0625F;

void GenerateTerrain();
// Fills the inside of a rectangle whose four edges are known, unless a key is waiting.
void SubdivideRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
