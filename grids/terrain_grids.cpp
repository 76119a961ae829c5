#include "terrain_grids.h"

#include <cstring>

#include "core_services.h"

float *HeightGrid[GridWidth];
std::uint8_t *ShadeGrid;

void AllocateGrids() {
  constexpr std::uint16_t ShadeBytes = GridWidth * GridHeight;
  constexpr std::uint16_t ColumnBytes = GridHeight * sizeof(float);
  ShadeGrid = static_cast<std::uint8_t *>(AllocateBlock(ShadeBytes));
  std::memset(ShadeGrid, InitialShade, ShadeBytes);
  // Heights are not cleared: every point is written before it is read.
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    HeightGrid[x - 1] = static_cast<float *>(AllocateBlock(ColumnBytes));
  }
}
