#include "relief_shading.h"

#include <array>

#include "height_band.h"
#include "palette.h"
#include "pc_services.h"
#include "point_shade.h"
#include "reals.h"
#include "terrain_grids.h"

float LightVector[3];

namespace {

// Each shade is stored, then its point redrawn, from the top down. Flattened:
// the video write is inlined here, which GCC would otherwise leave out of line.
[[gnu::flatten]] void StoreAndDraw(std::int16_t x, const int *shades) {
  const float *heights = HeightGrid[x - 1];
  std::uint8_t *column = &ShadeAt(x, 1);
  for (int i = 1; i < GridHeight - 1; ++i) {
    const auto shade = static_cast<std::uint8_t>(shades[i]);
    column[i] = shade;
    WriteVideoByte(static_cast<std::uint16_t>(i * 320 + (x - 1)), PointColour(heights[i], shade));
  }
}

}  // namespace

std::uint8_t ShadeForCosine(float cosine) {
  if (cosine < 0.0F) {
    cosine = 0.0F;
  }
  // Formed exactly in extended precision: the shade steps where d x 15 is whole.
  long shade = Truncate(static_cast<long double>(cosine) * 15.0L + 1.0L);
  if (shade > ShadesPerBand) {
    shade = ShadesPerBand;
  }
  return static_cast<std::uint8_t>(shade);
}

void Normalize3(float &a, float &b, float &c) {
  const auto length = static_cast<float>(std::sqrt(static_cast<long double>(a) * a +
                                                   static_cast<long double>(b) * b +
                                                   static_cast<long double>(c) * c));
  a = static_cast<float>(static_cast<long double>(a) / length);
  b = static_cast<float>(static_cast<long double>(b) / length);
  c = static_cast<float>(static_cast<long double>(c) / length);
}

void ShadeRelief() {
  const auto t = static_cast<float>(RandomUnit() * Pi);
  LightVector[0] = static_cast<float>(std::cos(static_cast<long double>(t)));
  LightVector[1] = static_cast<float>(-std::sin(static_cast<long double>(t)));
  LightVector[2] = 1.0F;
  Normalize3(LightVector[0], LightVector[1], LightVector[2]);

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
    StoreAndDraw(x, shades);
  }
}
