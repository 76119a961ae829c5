#include "relief_shading.h"

#include <array>

#include "core_services.h"
#include "height_band.h"
#include "light_and_shade.h"
#include "palette.h"
#include "point_shade.h"
#include "terrain_grids.h"

namespace {

// Each shade is stored, then its point redrawn, from the top down: the
// colours found first (four at a time where the column's heights lie within
// [-1, 1], as a grid's do), then written as the column's video writes in
// that order. Flattened: the writes are inlined here.
[[gnu::flatten]] void StoreAndDraw(std::int16_t x, bool withinLimits, const int *shades) {
  const float *heights = HeightGrid[x - 1];
  std::uint8_t *column = &ShadeAt(x, 1);
  std::uint8_t colours[GridHeight];
  for (int i = 1; i < GridHeight - 1; ++i) {
    column[i] = static_cast<std::uint8_t>(shades[i]);
  }
  if (withinLimits) {
    for (int i = 1; i < GridHeight - 1; ++i) {
      colours[i] = BandColour(BandWithinOne(heights[i]), static_cast<std::uint8_t>(shades[i]));
    }
  } else {
    for (int i = 1; i < GridHeight - 1; ++i) {
      colours[i] = PointColour(heights[i], static_cast<std::uint8_t>(shades[i]));
    }
  }
  WriteVideoBytes(PointPixel(x, 2), GridWidth, colours + 1, GridHeight - 2);
}

}  // namespace

void ShadeRelief() {
  SetUpLight(RandomUnit());

  // Whether each column's heights lie within [-1, 1], found once for each
  // column that a shaded column reads (1..known).
  std::array<bool, GridWidth + 1> withinLimits{};
  int known = 0;
  for (std::int16_t x = 2; x < GridWidth; ++x) {
    if (KeyWaiting()) {
      continue;
    }
    for (; known < x + 1; ++known) {
      withinLimits[static_cast<std::size_t>(known) + 1] = WithinLimits(HeightGrid[known]);
    }
    int shades[GridHeight];
    ColumnShades(x, withinLimits[x - 1] && withinLimits[x] && withinLimits[x + 1], shades);
    StoreAndDraw(x, withinLimits[x], shades);
  }
}
