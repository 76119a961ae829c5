#include "terrain_generation.h"

#include "core_services.h"
#include "line_displacement.h"
#include "plotting.h"
#include "rectangle_subdivision.h"
#include "terrain_grids.h"

namespace {

void SetCorner(std::int16_t x, std::int16_t y) {
  HeightAt(x, y) = (2 * RandomUnit() - 1).ToFloat();
  PlotGridPoint(x, y);
}

// Everything below zero becomes a flat sea; a column is skipped once a key waits.
// Out of line: GCC takes the rest of GenerateTerrain for cold code (it runs
// once) and would build this loop there for size, one height at a time.
[[gnu::noinline]] void FloodSea() {
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    if (KeyWaiting()) {
      continue;
    }
    // Every height is written back, the unchanged ones as they were, so that
    // the column is done four at a time.
    float *column = HeightGrid[x - 1];
    for (int i = 0; i < GridHeight; ++i) {
      column[i] = column[i] < 0.0F ? SeaHeight : column[i];
    }
  }
}

}  // namespace

void SubdivideRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  subdivision::Subdivide<Unwatched>(x1, y1, x2, y2);
}

void GenerateTerrain() {
  ShowStatus("Generating altitudes...");
  AllocateGrids();
  SeedFromClock();

  SetCorner(1, 1);
  SetCorner(GridWidth, 1);
  SetCorner(1, GridHeight);
  SetCorner(GridWidth, GridHeight);

  DisplaceRow(1, GridWidth, 1);
  DisplaceColumn(1, GridHeight, GridWidth);
  DisplaceRow(1, GridWidth, GridHeight);
  DisplaceColumn(1, GridHeight, 1);

  SubdivideRect(1, 1, GridWidth, GridHeight);

  ShowStatus(" Generating shadows... ");
  FloodSea();
}
