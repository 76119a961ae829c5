#include "terrain_generation.h"

#include "line_displacement.h"
#include "pc_services.h"
#include "plotting.h"
#include "subdivision_tally.h"
#include "terrain_grids.h"

namespace {

template <typename Tally>
struct NestingGuard {
  NestingGuard() { Tally::Enter(); }
  ~NestingGuard() { Tally::Leave(); }
  NestingGuard(const NestingGuard &) = delete;
  NestingGuard &operator=(const NestingGuard &) = delete;
};

template <typename Tally>
void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// A call of the subdivision on a rectangle with no point inside does nothing
// but ask whether a key waits: it is done here, without the call.
template <typename Tally>
void Visit(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (x2 - x1 < 2 || y2 - y1 < 2) {
    const NestingGuard<Tally> guard;
    KeyWaiting();
    return;
  }
  Subdivide<Tally>(x1, y1, x2, y2);
}

// SubdivideRect, with or without the count. Flattened: the key check and the
// filling of each dividing line are inlined into it.
template <typename Tally>
[[gnu::flatten]] void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                std::int16_t y2) {
  const NestingGuard<Tally> guard;
  if (KeyWaiting()) {
    return;
  }
  if (x2 - x1 < 2 || y2 - y1 < 2) {
    return;
  }
  Tally::Line();
  if (x2 - x1 > y2 - y1) {
    const auto xm = static_cast<std::int16_t>((x1 + x2 + 1) / 2);
    DisplaceColumn(y1, y2, xm);
    Visit<Tally>(x1, y1, xm, y2);
    Visit<Tally>(xm, y1, x2, y2);
  } else {
    const auto ym = static_cast<std::int16_t>((y1 + y2 + 1) / 2);
    DisplaceRow(x1, x2, ym);
    Visit<Tally>(x1, y1, x2, ym);
    Visit<Tally>(x1, ym, x2, y2);
  }
}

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
  if (SubdivisionCount.On) {
    Subdivide<CountingTally>(x1, y1, x2, y2);
  } else {
    Subdivide<NoTally>(x1, y1, x2, y2);
  }
}

void GenerateTerrain() {
  if (SubdivisionCount.On) {
    CountingTally::Reset();
  }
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
