// The two grids of the landscape, stored column by column: the height of
// every point and the shade it is drawn with. Coordinates are 1-based. The
// generation pass writes the heights, the shading pass the shades, and both
// draw points: so the grids lie below terrain/ and render/ alike.
#pragma once

#include <cstdint>

inline constexpr std::int16_t GridWidth = 320;
inline constexpr std::int16_t GridHeight = 200;
inline constexpr std::uint8_t InitialShade = 10;

// One block of GridHeight floats per column, reached through a table of columns.
extern float *HeightGrid[GridWidth];
// One block of GridWidth x GridHeight bytes: byte (x - 1) x 200 + (y - 1) is point (x, y).
extern std::uint8_t *ShadeGrid;

// The shade block filled with InitialShade, then the height columns from x = 1 to 320.
void AllocateGrids();

inline float &HeightAt(std::int16_t x, std::int16_t y) { return HeightGrid[x - 1][y - 1]; }

inline std::uint8_t &ShadeAt(std::int16_t x, std::int16_t y) {
  return ShadeGrid[(x - 1) * GridHeight + (y - 1)];
}

// The video byte of screen pixel (sx, sy), sx = 0..319, sy = 0..199: rows
// are GridWidth bytes long, one pixel for each point.
inline constexpr std::uint16_t ScreenPixel(int sx, int sy) {
  return static_cast<std::uint16_t>(sy * GridWidth + sx);
}

// The video byte that point (x, y) is drawn at: screen pixel (x - 1, y - 1).
// Every writer of a point's colour finds its byte here.
inline constexpr std::uint16_t PointPixel(int x, int y) { return ScreenPixel(x - 1, y - 1); }
