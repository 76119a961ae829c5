#include "relief_shading.h"

#include "palette.h"
#include "pc_services.h"
#include "plotting.h"
#include "reals.h"
#include "terrain_grids.h"

float LightVector[3];

namespace {

long double H(std::int16_t x, std::int16_t y) { return static_cast<long double>(HeightAt(x, y)); }

// The shade of an interior point: the cosine between its normal and the light
// as one of 15 levels. Its own height does not enter.
std::uint8_t ShadeOf(std::int16_t x, std::int16_t y) {
  const auto l = static_cast<std::int16_t>(x - 1);
  const auto r = static_cast<std::int16_t>(x + 1);
  const auto u = static_cast<std::int16_t>(y - 1);
  const auto d = static_cast<std::int16_t>(y + 1);
  auto nx = static_cast<float>(H(l, u) / 2.0L + H(l, y) + H(l, d) / 2.0L - H(r, u) / 2.0L -
                               H(r, y) - H(r, d) / 2.0L);
  auto ny = static_cast<float>(H(l, u) / 2.0L + H(x, u) + H(r, u) / 2.0L - H(l, d) / 2.0L -
                               H(x, d) - H(r, d) / 2.0L);
  float nz = NormalUp;
  Normalize3(nx, ny, nz);
  return ShadeForCosine(static_cast<float>(static_cast<long double>(nx) * LightVector[0] +
                                           static_cast<long double>(ny) * LightVector[1] +
                                           static_cast<long double>(nz) * LightVector[2]));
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

  for (std::int16_t x = 2; x < GridWidth; ++x) {
    if (KeyWaiting()) {
      continue;
    }
    for (std::int16_t y = 2; y < GridHeight; ++y) {
      ShadeAt(x, y) = ShadeOf(x, y);
      PlotGridPoint(x, y);
    }
  }
}
