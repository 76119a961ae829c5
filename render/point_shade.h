// The shade of an interior point: the cosine between the normal its eight
// neighbours give and the light, as one of 15 levels.
#pragma once

#include <cstdint>

// The definition: Nx and Ny from the neighbours' heights, summed left to right
// in extended precision and rounded to floats, Nz = 1/3; Normalize3; then
// d = N . LightVector rounded to a float, and ShadeForCosine(d).
std::uint8_t PointShade(std::int16_t x, std::int16_t y);

// Whether all heights of a column lie in [-1, 1], as ColumnShades's bound
// assumes (a grid's heights always do).
bool WithinLimits(const float *heights);

// The shades of column x's interior points, y = 2..199, into shades[y - 1]:
// the same as PointShade gives, for LightVector as Normalize3 leaves it.
// withinLimits: WithinLimits holds for columns x - 1, x and x + 1.
void ColumnShades(std::int16_t x, bool withinLimits, int *shades);
