// Filling a grid line between two known ends by recursive midpoint displacement.
#pragma once

#include <cstdint>

// Columns a < b on row y, both ends known: fills (a + 1, y) .. (b - 1, y).
void DisplaceRow(std::int16_t a, std::int16_t b, std::int16_t y);
// Rows a < b on column x, both ends known: fills (x, a + 1) .. (x, b - 1).
void DisplaceColumn(std::int16_t a, std::int16_t b, std::int16_t x);
